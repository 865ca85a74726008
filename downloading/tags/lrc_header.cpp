/*
 * Writes the header lines of a lyrics file from a song's details, leaving out fields that are
 * missing or blank. With no field present the result is an empty string.
 */
#include "downloading/tags/lrc_header.h"

#include "downloading/text/one_line.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace {

void add_line(std::string &to, std::string_view key, const std::optional<std::string> &value)
{
    const std::string text = value ? one_line_text(*value) : std::string();
    if (text.empty())
        return;
    to.append("[").append(key).append(":");
    // Going byte by byte is fine in UTF-8: an ASCII bracket never occurs inside a longer
    // character.
    for (const char c : text) {
        if (c == '[')
            to += "［";
        else if (c == ']')
            to += "］";
        else
            to += c;
    }
    to += "]\n";
}

// Whole seconds, rounded as the list's lengths are, as m:ss.
std::string length_text(std::chrono::milliseconds length)
{
    // 179,500 ms rounds up to 180 s and gives "3:00"; 61,499 ms gives "1:01".
    const long long seconds = (length.count() + 500) / 1000;
    const long long rest = seconds % 60;
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

} // namespace

std::string lrc_header(const song_details &song)
{
    std::string header;
    add_line(header, "ti", song.tags.title);
    add_line(header, "ar", artists_text(song.tags.artists));
    add_line(header, "al", song.tags.album);
    if (song.duration)
        add_line(header, "length", length_text(*song.duration));
    return header;
}
