/*
 * Turns one song's JSON object into tag values, trying the key names of both reply shapes and
 * leaving out what cannot be read. read_song_details is the widest entry: it calls read_song_tags,
 * then adds the cover address and the length. read_song_tags passes numbers, disc and year through
 * small readers that answer an unusable value with none, so that the next key can be tried. No
 * state is kept between calls.
 */
#include "downloading/tags/song_tags.h"

#include "downloading/tags/cover_address.h"

#include "downloading/service/reply_reading.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

std::optional<int> small_positive(const boost::json::value *value)
{
    const std::optional<std::int64_t> number = positive_integer(value);
    // The bound makes the narrowing to int below lossless: 9999 passes, 10000 gives none.
    if (!number || *number > 9999)
        return std::nullopt;
    return static_cast<int>(*number);
}

// A positive whole number written in digits alone, as a part of a set is.
std::optional<int> digits_number(std::string_view digits)
{
    // Four digits at most keep the sum below from overflowing an int. Leading zeros count towards
    // them: "0012" gives 12, "00012" gives none.
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    int number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number > 0 ? std::optional<int>(number) : std::nullopt;
}

// "disc" is text ("1", "1/2") in the older shape and "cd" either text or a number.
std::optional<std::string> read_disc(const boost::json::value *value)
{
    if (!value)
        return std::nullopt;
    if (const boost::json::string *string = value->if_string()) {
        const std::string_view disc = *string;
        const std::size_t slash = disc.find('/');
        // Without a slash, find gives npos and substr takes the whole text. "01/12" comes out as
        // "1/12", "3/2" as "3", and "1/2/3" as "1", since "2/3" is not digits alone.
        const std::optional<int> number = digits_number(disc.substr(0, slash));
        if (!number)
            return std::nullopt;
        if (slash == std::string_view::npos)
            return std::to_string(*number);
        const std::optional<int> count = digits_number(disc.substr(slash + 1));
        // A count below the number is wrong, so the number alone is what is known.
        if (!count || *count < *number)
            return std::to_string(*number);
        return std::to_string(*number) + "/" + std::to_string(*count);
    }
    const std::optional<int> number = small_positive(value);
    return number ? std::optional<std::string>(std::to_string(*number)) : std::nullopt;
}

} // namespace

std::optional<int> read_year(const boost::json::value *value)
{
    using std::chrono::milliseconds;
    constexpr std::int64_t china_offset = std::int64_t{8} * 3600 * 1000;
    // 0001-01-01 and 10000-01-01 in China: outside them the calendar's year may wrap.
    constexpr std::int64_t first = -62'135'596'800'000 - china_offset;
    constexpr std::int64_t beyond = 253'402'300'800'000 - china_offset;
    const std::optional<std::int64_t> time = value ? exact_integer(*value) : std::nullopt;
    // The range is checked before the offset is added below, so that sum cannot overflow.
    if (!time || *time == 0 || *time < first || *time >= beyond)
        return std::nullopt;
    // Moving the time by eight hours lets the UTC calendar give China's date: 1577808000000 is
    // 16:00 on 2019-12-31 in UTC and yields 2020. Floor, unlike truncation, keeps times before
    // 1970 right: -28800001 becomes -1 ms, which falls on 1969-12-31.
    const auto day = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_time<milliseconds>(milliseconds(*time + china_offset)));
    return static_cast<int>(std::chrono::year_month_day(day).year());
}

song_tags read_song_tags(const boost::json::value &track)
{
    song_tags tags;
    tags.title = nonempty_text(field(track, "name"));
    // A reply holds one shape or the other; each field comes from the first that gives it.
    for (const std::string_view name : {"artists", "ar"}) {
        const boost::json::value *artists = field(track, name);
        const boost::json::array *list = artists ? artists->if_array() : nullptr;
        if (!list)
            continue;
        for (const boost::json::value &artist : *list) {
            if (std::optional<std::string> artist_name = nonempty_text(field(artist, "name")))
                tags.artists.push_back(std::move(*artist_name));
        }
        // A list without one usable name does not end the search: "ar" is still tried after an
        // empty "artists".
        if (!tags.artists.empty())
            break;
    }
    tags.track_number = small_positive(field(track, "no"));
    if (!tags.track_number)
        tags.track_number = small_positive(field(track, "position"));
    tags.disc = read_disc(field(track, "disc"));
    if (!tags.disc)
        tags.disc = read_disc(field(track, "cd"));
    tags.year = read_year(field(track, "publishTime"));
    for (const std::string_view name : {"album", "al"}) {
        const boost::json::value *album = field(track, name);
        if (!album)
            continue;
        // Both keys are visited without a break, so the name may come from "album" and the year
        // from "al"; the track's own publishTime, read above, wins over either.
        if (!tags.album)
            tags.album = nonempty_text(field(*album, "name"));
        if (!tags.year)
            tags.year = read_year(field(*album, "publishTime"));
    }
    return tags;
}

std::optional<std::string> artists_text(const std::vector<std::string> &artists)
{
    if (artists.empty())
        return std::nullopt;
    std::string text = artists.front();
    for (std::size_t i = 1; i < artists.size(); ++i)
        text += "/" + artists[i];
    return text;
}

song_details read_song_details(const boost::json::value &track)
{
    song_details details;
    details.tags = read_song_tags(track);
    details.cover_address = read_cover_address(track);
    for (const std::string_view name : {"dt", "duration"}) {
        if (const std::optional<std::int64_t> length = positive_integer(field(track, name))) {
            details.duration = std::chrono::milliseconds(*length);
            break;
        }
    }
    return details;
}
