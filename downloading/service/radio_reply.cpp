/*
 * Reads radios and their programs out of replies. A page or a detail reply yields raw program
 * values, which read_program turns into entries; it takes the radio's name and DJ through
 * read_program_radio, so a program and its radio are named by the same rules in heading_of. What
 * an entry cannot do without throws reply_field_error, while the other fields are left unset when
 * they are missing.
 */
#include "downloading/service/radio_reply.h"

#include "downloading/service/reply_reading.h"
#include "downloading/tags/cover_address.h"
#include "downloading/tags/song_id_frame.h"

#include <string_view>

namespace {

// The DJ is passed apart from the radio because its place differs: a program holds it beside
// "radio", a radio reply holds it inside. A null dj is allowed in and reported as a missing name.
radio_heading heading_of(const boost::json::value &radio, const boost::json::value *dj)
{
    radio_heading heading;
    if (std::optional<std::string> name = nonempty_text(field(radio, "name")))
        heading.name = std::move(*name);
    else
        throw reply_field_error("the radio has no name");
    if (std::optional<std::string> nickname =
            dj ? nonempty_text(field(*dj, "nickname")) : std::nullopt)
        heading.dj = std::move(*nickname);
    else
        throw reply_field_error("the radio names no DJ");
    return heading;
}

std::optional<std::string> first_cover(const boost::json::value &program,
                                       const boost::json::value *radio)
{
    // A program cover that cover_address turns down falls through to the radio's picture, just as
    // a missing one does.
    if (const std::optional<std::string> url = nonempty_text(field(program, "coverUrl")))
        if (std::optional<std::string> address = cover_address(*url))
            return address;
    if (const std::optional<std::string> url =
            radio ? nonempty_text(field(*radio, "picUrl")) : std::nullopt)
        return cover_address(*url);
    return std::nullopt;
}

} // namespace

radio_page read_radio_page(const boost::json::value &reply)
{
    const boost::json::array &programs = array_member(reply, "programs");
    const boost::json::value *more = field(reply, "more");
    // The page keeps a reference to the array inside the reply, so the reply must outlive the
    // page.
    return {programs, more && more->is_bool() && more->get_bool(),
            positive_integer(field(reply, "count"))};
}

radio_heading read_program_radio(const boost::json::value &program)
{
    const boost::json::value *radio = field(program, "radio");
    if (!radio)
        throw reply_field_error("the program names no radio");
    return heading_of(*radio, field(program, "dj"));
}

radio_heading read_radio(const boost::json::value &reply)
{
    // A "data" that is present but no object is passed over, so "djRadio" is still tried.
    for (const std::string_view name : {"data", "djRadio"})
        if (const boost::json::value *radio = field(reply, name); radio && radio->is_object())
            return heading_of(*radio, field(*radio, "dj"));
    throw reply_field_error("the reply holds no radio");
}

// The result refers into the reply and lives only as long as it does.
const boost::json::value &program_of_detail(const boost::json::value &reply)
{
    const boost::json::value &program = member(reply, "program");
    if (!program.is_object())
        throw reply_field_error("the reply holds no program");
    return program;
}

std::string episode_number(std::int64_t serial)
{
    std::string digits = std::to_string(serial);
    // Pads on the left only: 7 has one digit, gets two zeros and becomes "007"; 1234 is left as it
    // is. Names of the same radio then sort in order up to 999.
    if (digits.size() < 3)
        digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

program_entry read_program(const boost::json::value &program, std::optional<std::int64_t> place)
{
    const std::optional<std::int64_t> id = positive_integer(field(program, "id"));
    if (!id)
        throw reply_field_error("a program has no id");
    const std::optional<std::string> name = nonempty_text(field(program, "name"));
    // The id is read first so that this and the later message can say which program failed.
    if (!name)
        throw reply_field_error("program " + std::to_string(*id) + " has no name");
    std::optional<std::int64_t> track = positive_integer(field(program, "mainTrackId"));
    // The id inside mainSong is used only when mainTrackId is missing or not a positive whole
    // number.
    if (const boost::json::value *song = field(program, "mainSong"); !track && song)
        track = positive_integer(field(*song, "id"));
    if (!track)
        throw reply_field_error("program " + std::to_string(*id) + " names no audio");

    const radio_heading radio = read_program_radio(program);
    // Not null from here on in practice, since read_program_radio has just thrown for a program
    // without a radio.
    const boost::json::value *radio_fields = field(program, "radio");
    const std::optional<std::int64_t> serial = positive_integer(field(program, "serialNum"));

    // A serial of 12 and the name "Intro" give "012 - Intro". With no serial and a place of 3 the
    // name starts with "003", and with neither it is "Intro" alone.
    const std::optional<std::int64_t> number = serial ? serial : place;
    program_entry entry{number ? episode_number(*number) + " - " + *name : *name,
                        program_key(std::to_string(*id)),
                        {}};
    song_details &details = entry.details;
    song_tags &tags = details.tags;
    tags.title = name;
    tags.artists = {radio.dj};
    tags.album_artist = radio.dj;
    tags.album = radio.name;
    // Only the program's own serial becomes a track number, never its place. A serial of 12345
    // still leads the file name but leaves the tag without a number.
    if (serial && *serial <= 9999)
        tags.track_number = static_cast<int>(*serial);
    tags.year = read_year(field(program, "createTime"));
    tags.genre = "Podcast";
    tags.comment = nonempty_text(field(program, "description"));
    details.cover_address = first_cover(program, radio_fields);
    if (const std::optional<std::int64_t> length = positive_integer(field(program, "duration")))
        details.duration = std::chrono::milliseconds(*length);
    // The audio is fetched by the main track's id, which is separate from the program id that
    // makes the key.
    details.audio_id = std::to_string(*track);
    details.has_lyrics = false;
    const boost::json::value *fee = radio_fields ? field(*radio_fields, "radioFeeType") : nullptr;
    // A fee that is missing or not an exact integer sets no reason; any exact value but 0 does.
    if (const std::optional<std::int64_t> paid = fee ? exact_integer(*fee) : std::nullopt;
        paid && *paid != 0)
        details.short_reason = paid_program_reason;
    return entry;
}
