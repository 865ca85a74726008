/*
 * Parses reply bodies and supplies the field readers the other reply code is built on.
 * parse_json_reply mends lone surrogates before Boost.JSON sees the text. The readers then come in
 * two kinds: field, nonempty_text and positive_integer answer a gap with nothing and accept null,
 * so they chain, while member, text_member and array_member throw reply_field_error. Ids pass
 * through exact_integer, so a rounded number is never taken for a song. read_tracks and read_songs
 * join these with the withheld reasons and fill the list.
 */
#include "downloading/service/reply_reading.h"

#include "downloading/service/withheld_song.h"

#include <boost/json/stream_parser.hpp>

#include <cmath>
#include <utility>

namespace {

// Deeper than any reply of the service, and what a reader's own stack allows.
constexpr std::size_t max_nesting = 1024;

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The code unit of a "\uXXXX" escape at `at`, or -1 when there is none there.
long escaped_unit(std::string_view body, std::size_t at)
{
    // An escape is six bytes long, so one cut off by the end of the body counts as none and
    // nothing past the end is read.
    if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u')
        return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (!is_hex(body[i]))
            return -1;
        // In ASCII the digits come before both cases of letters, so one comparison tells them
        // apart. The 0x20 bit folds upper case to lower: 'D' becomes 'd' and gives 13.
        unit = unit * 16 + (body[i] <= '9' ? body[i] - '0' : (body[i] | 0x20) - 'a' + 10);
    }
    return unit;
}

// JSON may escape a lone UTF-16 surrogate, which no UTF-8 text can hold, and Boost.JSON refuses
// a reply that does. Each becomes "_", as an unpaired surrogate in a file name always has. Only
// strings hold backslashes, so every one starts an escape; the body is copied only if needed.
std::string_view without_lone_surrogates(std::string_view body, std::string &mended)
{
    std::string out;
    std::size_t copied = 0; // body bytes before this are in out
    bool changed = false;
    for (std::size_t at = body.find('\\'); at != std::string_view::npos; at = body.find('\\', at)) {
        const long unit = escaped_unit(body, at);
        if (unit < 0) {
            // Both bytes must be skipped. In an escaped backslash followed by "ud800", stepping
            // over one byte would make the second backslash look like the start of a surrogate
            // escape.
            at += 2; // any other escape, "\\" among them
            continue;
        }
        const bool high = unit >= 0xd800 && unit <= 0xdbff;
        // A high surrogate is valid only with a low one in the escape directly after it, six bytes
        // on.
        const long next = high ? escaped_unit(body, at + 6) : -1;
        if (high && next >= 0xdc00 && next <= 0xdfff) {
            at += 12;
        } else if (high || (unit >= 0xdc00 && unit <= 0xdfff)) {
            // Only the lone unit is consumed, not what follows it, so the next escape is judged on
            // its own: two high surrogates in a row become "__".
            out.append(body.substr(copied, at - copied)).append("_");
            at += 6;
            copied = at;
            changed = true;
        } else {
            at += 6;
        }
    }
    if (!changed)
        return body;
    // The returned view points into mended here and into body otherwise, so both must outlive it.
    mended = std::move(out.append(body.substr(copied)));
    return mended;
}

// An integer id in exact decimal digits; a fraction or a number that may have been rounded is
// refused rather than read as the id of another song.
std::string integer_text(const boost::json::value &value)
{
    const std::optional<std::int64_t> id = exact_integer(value);
    if (!id)
        throw reply_field_error("a track \"id\" is not an exact integer");
    return std::to_string(*id);
}

} // namespace

const boost::json::value &member(const boost::json::value &of, std::string_view name)
{
    // Told apart from a missing field only for the message; field returns null in both cases.
    if (!of.is_object())
        throw reply_field_error("no object holding \"" + std::string(name) + "\"");
    const boost::json::value *value = field(of, name);
    if (!value)
        throw reply_field_error("no \"" + std::string(name) + "\" field");
    return *value;
}

std::string text_member(const boost::json::value &of, std::string_view name)
{
    const boost::json::string *text = member(of, name).if_string();
    if (!text)
        throw reply_field_error("\"" + std::string(name) + "\" is not text");
    return std::string(*text);
}

std::optional<std::int64_t> exact_integer(const boost::json::value &value)
{
    // 2^53 - 1, or 9007199254740991. The next integer up is refused, because 2^53 + 1 written as a
    // double rounds to it.
    constexpr std::int64_t exact_limit = (std::int64_t{1} << 53) - 1;
    std::int64_t whole = 0;
    if (value.is_int64()) {
        whole = value.get_int64();
    } else if (value.is_double()) {
        const double number = value.get_double();
        // Runs before the cast, as converting a double outside the range of int64 is undefined.
        // 12.0 passes and gives 12, 12.5 does not.
        if (std::trunc(number) != number || std::abs(number) > static_cast<double>(exact_limit))
            return std::nullopt;
        whole = static_cast<std::int64_t>(number);
    } else {
        return std::nullopt; // text, or an unsigned beyond 2^63: never exact
    }
    // Needed for numbers parsed as int64, which have not been held to the limit yet.
    if (whole > exact_limit || whole < -exact_limit)
        return std::nullopt;
    return whole;
}

const boost::json::value *field(const boost::json::value &of, std::string_view name)
{
    const boost::json::object *object = of.if_object();
    return object ? object->if_contains(name) : nullptr;
}

const boost::json::array &array_member(const boost::json::value &of, std::string_view name)
{
    const boost::json::array *array = member(of, name).if_array();
    if (!array)
        throw reply_field_error("\"" + std::string(name) + "\" is not an array");
    return *array;
}

std::optional<std::int64_t> read_service_code(const boost::json::value &reply)
{
    const boost::json::value *code = field(reply, "code");
    return code ? exact_integer(*code) : std::nullopt;
}

std::optional<std::string> status_asking_to_wait(long status)
{
    // Other statuses, failures included, give nothing here: this only picks out requests to wait.
    if (status == 429 || status == 503)
        return "HTTP status " + std::to_string(status);
    return std::nullopt;
}

std::optional<std::string> code_asking_to_wait(const std::optional<std::int64_t> &code)
{
    if (code && (*code == 405 || *code == 406))
        return "code " + std::to_string(*code);
    return std::nullopt;
}

boost::json::value parse_json_reply(std::string_view body)
{
    // Declared before the view and the parser because text may point into it until parsing is
    // done.
    std::string mended;
    const std::string_view text = without_lone_surrogates(body, mended);
    boost::json::parse_options options;
    options.max_depth = max_nesting;
    boost::json::stream_parser parser({}, options);
    boost::system::error_code error;
    const std::size_t read = parser.write(text.data(), text.size(), error);
    // write accepts a body that merely stops early, such as "[1"; finish is what turns an
    // incomplete document into an error.
    if (!error)
        parser.finish(error);
    // The byte position counts in the mended text, where a replaced escape takes one byte instead
    // of six.
    if (error)
        throw not_json_error("the music service's reply is not JSON (" + error.message() +
                             " at byte " + std::to_string(read) + ")");
    boost::json::value reply = parser.release();
    // The service answers with an object, or an array; a bare value is no answer of its API.
    if (!reply.is_object() && !reply.is_array())
        throw not_json_error("the music service's reply is a bare JSON value");
    return reply;
}

std::string read_nickname(const boost::json::value &reply)
{
    return text_member(member(member(reply, "result"), "creator"), "nickname");
}

std::string read_playlist_name(const boost::json::value &reply)
{
    const boost::json::value *result = field(reply, "result");
    // Each step passes null on, so a reply of any shape gives an empty name instead of an
    // exception.
    const boost::json::value *name = result ? field(*result, "name") : nullptr;
    const boost::json::string *text = name ? name->if_string() : nullptr;
    return text ? std::string(*text) : std::string();
}

std::string cut_track_name(std::string_view name)
{
    // Without a "/" find returns npos and substr keeps the whole name. "A/B" gives "A", and a name
    // that starts with "/" gives an empty one.
    return std::string(name.substr(0, name.find('/')));
}

void read_tracks(const boost::json::value &reply, song_list_map &into)
{
    if (!reply.is_object())
        throw reply_field_error("the playlist reply is not an object");
    const boost::json::array &tracks = array_member(member(reply, "result"), "tracks");
    into.reserve(into.size() + tracks.size());
    // Read once for the whole reply, then looked up per track by the id in decimal digits.
    const auto withheld = read_withheld_reasons(reply);
    for (const boost::json::value &track : tracks) {
        song_details details = read_song_details(track);
        // A track without an exact id fails in store_track, as before.
        const boost::json::value *id = field(track, "id");
        const std::optional<std::int64_t> exact = id ? exact_integer(*id) : std::nullopt;
        // end() stands for both "no exact id" and "no reason found", so one test covers the two.
        if (const auto reason = exact ? withheld.find(std::to_string(*exact)) : withheld.end();
            reason != withheld.end())
            details.withheld = reason->second;
        store_track(track, into, std::move(details));
    }
}

void store_track(const boost::json::value &track, song_list_map &into, song_details details)
{
    // The name and id are read before store is entered, so a track lacking either throws without
    // adding anything.
    into.store(cut_track_name(text_member(track, "name")), integer_text(member(track, "id")),
               std::move(details));
}

void read_songs(const boost::json::value &reply, const std::string &song_id, song_list_map &into)
{
    if (!reply.is_object())
        throw reply_field_error("the song reply is not an object");
    const auto withheld = read_withheld_reasons(reply);
    // One lookup serves every song, since they are all stored under the requested id.
    const auto reason = withheld.find(song_id);
    for (const boost::json::value &song : array_member(reply, "songs")) {
        song_details details = read_song_details(song);
        if (reason != withheld.end())
            details.withheld = reason->second;
        // The name goes in whole, without the cut at "/" that store_track makes.
        into.store(text_member(song, "name"), song_id, std::move(details));
    }
}

std::optional<std::string> nonempty_text(const boost::json::value *value)
{
    const boost::json::string *text = value ? value->if_string() : nullptr;
    return text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
}

std::optional<std::int64_t> positive_integer(const boost::json::value *value)
{
    // Zero and negative numbers are refused along with the inexact ones, so callers can use the
    // result as an id or a count without a further test.
    const std::optional<std::int64_t> number = value ? exact_integer(*value) : std::nullopt;
    return number && *number > 0 ? number : std::nullopt;
}

void check_known(const boost::json::value &reply, std::string_view kind)
{
    // A reply without a whole-number code gives an empty optional, which does not equal 404, and
    // so passes.
    if (read_service_code(reply) == 404)
        throw reply_field_error("the music service knows no such " + std::string(kind) +
                                " (code 404)");
}
