#include "downloading/tags/merged_lyrics.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

using namespace std::string_view_literals;

constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";

struct lrc_line {
    enum class kind { timed, metadata, other };
    kind is = kind::other;
    std::vector<long> times; // of a timed line, in hundredths of a second
    std::string_view stamps; // of a timed line, as written
    std::string_view text;   // after the stamps; the whole of any other line
    std::string key;         // of a metadata line, in lower case
};

std::optional<long> digits(std::string_view text, std::size_t min, std::size_t max)
{
    if (text.size() < min || text.size() > max ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long number = 0;
    for (const char c : text)
        number = number * 10 + (c - '0');
    return number;
}

// "mm:ss", "mm:ss.xx", "mm:ss.xxx" or with hours "h:mm:ss.xx" in hundredths of a second: a
// translation may write a stamp to two digits where the original has three.
std::optional<long> stamp_time(std::string_view stamp)
{
    const std::size_t colon = stamp.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view minutes_part = stamp.substr(0, colon);
    std::optional<long> hours = 0;
    if (const std::size_t hours_colon = minutes_part.find(':');
        hours_colon != std::string_view::npos) {
        hours = digits(minutes_part.substr(0, hours_colon), 1, 2);
        minutes_part = minutes_part.substr(hours_colon + 1);
        if (minutes_part.size() != 2)
            return std::nullopt;
    }
    const std::string_view seconds_part = stamp.substr(colon + 1);
    const std::size_t dot = seconds_part.find('.');
    const std::optional<long> minutes = digits(minutes_part, 1, 3);
    const std::optional<long> seconds = digits(seconds_part.substr(0, dot), 2, 2);
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    long hundredths = ((*hours * 60 + *minutes) * 60 + *seconds) * 100;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = seconds_part.substr(dot + 1);
        const std::optional<long> value = digits(fraction, 1, 3);
        if (!value)
            return std::nullopt;
        hundredths += fraction.size() == 1   ? *value * 10
                      : fraction.size() == 2 ? *value
                                             : *value / 10;
    }
    return hundredths;
}

lrc_line read_line(std::string_view line)
{
    lrc_line read;
    std::size_t end = 0; // of the stamps
    while (end < line.size() && line[end] == '[') {
        const std::size_t close = line.find(']', end);
        const std::optional<long> time = close == std::string_view::npos
                                             ? std::nullopt
                                             : stamp_time(line.substr(end + 1, close - end - 1));
        if (!time)
            break;
        read.times.push_back(*time);
        end = close + 1;
    }
    if (!read.times.empty()) {
        read.is = lrc_line::kind::timed;
        read.stamps = line.substr(0, end);
        read.text = line.substr(end);
        return read;
    }
    read.text = line;
    // "[key:value]", the key in letters.
    const std::size_t colon = line.find(':');
    if (line.starts_with('[') && line.ends_with(']') && colon != std::string_view::npos &&
        colon > 1 &&
        std::all_of(line.begin() + 1, line.begin() + static_cast<long>(colon),
                    [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })) {
        read.is = lrc_line::kind::metadata;
        for (const char c : line.substr(1, colon - 1))
            read.key += static_cast<char>(c | 0x20);
    }
    return read;
}

// The lines of a text, CRLF or LF ended; the byte order mark some editors write is no text.
std::vector<lrc_line> read_lines(std::string_view text)
{
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    std::vector<lrc_line> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(read_line(line));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

bool is_blank(std::string_view text)
{
    return text.find_first_not_of(" \t"sv) == std::string_view::npos;
}

void add_line(std::string &to, std::string_view stamps, std::string_view text)
{
    to.append(stamps).append(text) += '\n';
}

} // namespace

std::string merged_lyrics(std::string_view original, std::string_view translation)
{
    const std::vector<lrc_line> lines = read_lines(original);
    std::set<std::string> keys; // of the metadata lines written
    std::set<long> original_times;
    for (const lrc_line &line : lines) {
        if (line.is == lrc_line::kind::metadata)
            keys.insert(line.key);
        original_times.insert(line.times.begin(), line.times.end());
    }
    std::map<long, std::string_view> translated;
    // Translated lines at times the original has no line for, by their first time: they go
    // among the original's lines in time order, with their own stamps.
    std::multimap<long, const lrc_line *> unmatched;
    std::vector<std::string_view> translation_metadata; // of keys the original lacks
    const std::vector<lrc_line> translation_lines = read_lines(translation);
    for (const lrc_line &line : translation_lines) {
        if (line.is == lrc_line::kind::timed && !is_blank(line.text)) {
            for (const long time : line.times)
                translated.emplace(time, line.text);
            if (std::none_of(line.times.begin(), line.times.end(),
                             [&](long time) { return original_times.contains(time); }))
                unmatched.emplace(*std::min_element(line.times.begin(), line.times.end()), &line);
        } else if (line.is == lrc_line::kind::metadata && keys.insert(line.key).second) {
            translation_metadata.push_back(line.text);
        }
    }

    std::string merged;
    std::set<std::string> written_keys;
    bool timed_begun = false;
    const auto add_translation_metadata = [&] {
        for (const std::string_view line : translation_metadata)
            add_line(merged, {}, line);
        translation_metadata.clear();
    };
    // The unmatched translated lines before that time.
    const auto add_unmatched_before = [&](long time) {
        const auto end = unmatched.lower_bound(time);
        for (auto at = unmatched.begin(); at != end; ++at)
            add_line(merged, at->second->stamps, at->second->text);
        unmatched.erase(unmatched.begin(), end);
    };
    for (const lrc_line &line : lines) {
        if (line.is == lrc_line::kind::metadata) {
            if (written_keys.insert(line.key).second)
                add_line(merged, {}, line.text);
            continue;
        }
        if (line.is != lrc_line::kind::timed) {
            add_line(merged, {}, line.text);
            continue;
        }
        // The translation's metadata ends the original's, before the first sung line.
        if (!timed_begun)
            add_translation_metadata();
        timed_begun = true;
        add_unmatched_before(*std::min_element(line.times.begin(), line.times.end()));
        add_line(merged, line.stamps, line.text);
        const auto found = std::find_if(line.times.begin(), line.times.end(),
                                        [&](long time) { return translated.contains(time); });
        // A translation that only repeats the line, as credits do, is not shown twice.
        if (found != line.times.end() && translated.at(*found) != line.text)
            add_line(merged, line.stamps, translated.at(*found));
    }
    add_translation_metadata();
    add_unmatched_before(std::numeric_limits<long>::max());
    return merged;
}

std::string lrc_file_bytes(std::string_view header, std::string_view lrc_text)
{
    if (lrc_text.starts_with(byte_order_mark))
        lrc_text.remove_prefix(byte_order_mark.size());
    std::string bytes(byte_order_mark);
    bytes.append(header);
    std::set<std::string> keys; // of the header
    for (const lrc_line &line : read_lines(header))
        if (line.is == lrc_line::kind::metadata)
            keys.insert(line.key);
    if (keys.empty())
        return bytes.append(lrc_text);
    for (const lrc_line &line : read_lines(lrc_text))
        if (line.is != lrc_line::kind::metadata || !keys.contains(line.key))
            add_line(bytes, line.stamps, line.text);
    return bytes;
}
