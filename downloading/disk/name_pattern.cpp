/*
 * Parsing turns a naming pattern into a lead text and a row of parts, each a field with its
 * brackets and the text that follows it. Naming walks these parts for one song, fetches each
 * field's value as text and leaves out the fields whose value is empty. Pattern faults end in
 * name_pattern_error during parsing, so naming has no error of its own to report. Literal text is
 * made path safe while parsing and values while naming, so no separator from either reaches the
 * name.
 */
#include "downloading/disk/name_pattern.h"

#include "downloading/disk/path_safe_name.h"
#include "downloading/tags/song_tags.h"
#include "downloading/text/ascii_case.h"
#include "downloading/text/utf8.h"

#include <array>
#include <cstddef>
#include <optional>

namespace {

using field = name_pattern::field;

struct field_name {
    std::string_view name;
    field value;
};

// Both the lookup and the list in the error message read this table. A new field needs its entry
// here, the array's size and a case in value_of.
constexpr std::array<field_name, 8> field_names{{
    {"title", field::title},
    {"full_title", field::full_title},
    {"artists", field::artists},
    {"album", field::album},
    {"track", field::track},
    {"disc", field::disc},
    {"year", field::year},
    {"id", field::id},
}};

std::string field_list()
{
    std::string list;
    for (const field_name &known : field_names)
        list += (list.empty() ? "{" : ", {") + std::string(known.name) + "}";
    return list;
}

// Names match exactly: "{Title}", "{ title }" and "{}" are all refused.
field field_named(std::string_view name)
{
    for (const field_name &known : field_names)
        if (known.name == name)
            return known.value;
    throw name_pattern_error("unknown field {" + std::string(name) +
                             "} in the name pattern; the fields are " + field_list());
}

struct bracket_pair {
    std::string_view open;
    std::string_view close;
};

constexpr std::array<bracket_pair, 6> bracket_pairs{{
    {"(", ")"},
    {"[", "]"},
    {"（", "）"},
    {"【", "】"},
    {"《", "》"},
    {"「", "」"},
}};

// Each field's brackets right around it, moved from the texts beside it to the field.
void take_brackets(name_pattern &pattern)
{
    // Points at the text left of the current field: the lead for the first, then the previous
    // part's text. In "{title} [{album}]" the album finds " [" before it and "]" after it, which
    // leaves " " and "".
    std::string *before = &pattern.lead;
    for (name_pattern::part &part : pattern.parts) {
        for (const bracket_pair &pair : bracket_pairs)
            if (before->ends_with(pair.open) && part.then.starts_with(pair.close)) {
                before->resize(before->size() - pair.open.size());
                part.then.erase(0, pair.close.size());
                part.open = pair.open;
                part.close = pair.close;
                // One pair at most goes with a field: "(({year}))" keeps its outer pair as plain
                // text.
                break;
            }
        before = &part.then;
    }
}

// The pattern's ".mp3" at its end, in any case, which the file's name would have twice.
void drop_extension(std::string &last_text)
{
    constexpr std::string_view extension = ".mp3";
    if (last_text.size() >= extension.size() &&
        ascii_lower(last_text.substr(last_text.size() - extension.size())) == extension)
        last_text.resize(last_text.size() - extension.size());
}

std::string joined(const std::vector<std::string> &texts, std::string_view separator)
{
    std::string out;
    for (const std::string &text : texts)
        out += (out.empty() ? "" : std::string(separator)) + text;
    return out;
}

std::string two_digits(int number)
{
    const std::string digits = std::to_string(number);
    return digits.size() < 2 ? "0" + digits : digits;
}

// An empty result means the song lacks the field. A track number of 0 is still a value and gives
// "00".
std::string value_of(field value, const std::string &name, const std::string &id,
                     const song_tags &tags)
{
    switch (value) {
    case field::title:
        return name;
    case field::full_title:
        return tags.title.value_or("");
    case field::artists:
        return joined(tags.artists, ", ");
    case field::album:
        return tags.album.value_or("");
    case field::track:
        return tags.track_number ? two_digits(*tags.track_number) : "";
    case field::disc:
        // "1/2" is the first of two discs; the set's size would only bring a separator.
        return tags.disc ? tags.disc->substr(0, tags.disc->find('/')) : "";
    case field::year:
        return tags.year ? std::to_string(*tags.year) : "";
    case field::id:
        return id;
    }
    return {};
}

} // namespace

name_pattern parse_name_pattern(std::string_view text)
{
    if (!is_utf8(text))
        throw name_pattern_error("the name pattern is not UTF-8 text");
    name_pattern pattern;
    // Where text goes: the lead until the first field, then the last field's text.
    const auto literal = [&pattern]() -> std::string & {
        return pattern.parts.empty() ? pattern.lead : pattern.parts.back().then;
    };
    // Going byte by byte is sound in checked UTF-8: the bytes of a longer character never equal an
    // ASCII brace or separator.
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '/' || c == '\\')
            throw name_pattern_error(std::string("the name pattern holds \"") + c +
                                     "\": names cannot choose folders");
        // Doubled braces are tested before single ones, so "{{{title}}}" reads as a brace, the
        // field and a brace.
        if ((c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c) {
            literal() += c;
            ++at;
        } else if (c == '}') {
            throw name_pattern_error("a \"}\" without its \"{\" in the name pattern; \"}}\" "
                                     "stands for a brace");
        } else if (c == '{') {
            const std::size_t close = text.find('}', at + 1);
            // A second "{" before the next "}" means the first was never closed, as in "{title
            // {id}". With no further "{", find gives npos, which is never below close.
            const std::size_t open = text.find('{', at + 1);
            if (close == std::string_view::npos || open < close)
                throw name_pattern_error("a \"{\" without its \"}\" in the name pattern; \"{{\" "
                                         "stands for a brace");
            pattern.parts.push_back({{}, field_named(text.substr(at + 1, close - at - 1)), {}, {}});
            at = close;
        } else {
            literal() += c;
        }
    }
    if (pattern.parts.empty())
        throw name_pattern_error("the name pattern has no field, so every song would get one "
                                 "name; the fields are " +
                                 field_list());
    // The check above guarantees a last part here.
    drop_extension(pattern.parts.back().then);
    take_brackets(pattern);
    pattern.lead = path_safe_characters(pattern.lead);
    for (name_pattern::part &part : pattern.parts)
        part.then = path_safe_characters(part.then);
    return pattern;
}

std::string song_name_by(const name_pattern &pattern, const std::string &name,
                         const std::string &id, const song_tags &tags)
{
    std::string out = pattern.lead;
    // The text after the last value waits for a value after it.
    std::optional<std::string_view> joint;
    for (const name_pattern::part &part : pattern.parts) {
        const std::string value = value_of(part.value, name, id, tags);
        if (value.empty())
            continue;
        // The joint is unset until a value is written, so missing first fields leave no text
        // behind. For "{track}. {artists} - {title}" with track 7 and no artists, ". " waits
        // through the skipped field and then precedes the title.
        if (joint)
            out += *joint;
        out += part.open + path_safe_characters(value) + part.close;
        joint = part.then;
    }
    // The closing text comes from the last part even if its field was skipped, and the waiting
    // joint is dropped: "{title} - {album} live" without an album gives "<title> live".
    if (!pattern.parts.empty())
        out += pattern.parts.back().then;
    return out;
}
