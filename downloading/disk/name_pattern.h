#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct song_tags;

// How songs' files are named: text with fields in braces, as "{artists} - {title}" or
// "{track} {title}". The fields:
//   {title}       the song's name in its list, as the window names songs (a playlist's track
//                 name cut before "/")
//   {full_title}  the title the service gives, whole
//   {artists}     the artists, joined by ", "
//   {album}       the album
//   {track}       the track number, two digits at least ("07")
//   {disc}        the disc number, without the set's size ("1" of "1/2")
//   {year}        the year
//   {id}          the song's id
// "{{" and "}}" stand for a brace. A "/" or "\" is refused: the folders are the program's. The
// pattern's other characters that Windows refuses become "_", as in any name. A ".mp3" ending the
// pattern is dropped, as the file's name gets it anyway.
//
// A field the service does not give is left out together with the text after it up to the next
// field, and so is the text after the last value when only such fields follow it: between two
// values stands the text that followed the first of them. Brackets right around a field, as
// "[{album}]" or "（{year}）", are the field's: left out with it. "{artists} - {title}" without
// artists gives "<title>", "{track}. {artists} - {title}" "07. <title>", "{title} - {album}"
// without an album "<title>", "{title} [{album}]" "<title>". The text before the first field and
// after the last is always kept.
struct name_pattern {
    enum class field { title, full_title, artists, album, track, disc, year, id };
    struct part {
        std::string open; // a bracket right before the field, which goes with it
        field value;
        std::string close; // its closing bracket right after the field
        std::string then;  // up to the next field, or to the end after the last one
    };
    std::string lead; // before the first field
    std::vector<part> parts;
};

// The window's names.
inline constexpr std::string_view default_name_pattern = "{title}";

// Why a pattern is refused, in words for a usage message.
class name_pattern_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws name_pattern_error on an unknown field, a brace left open or a "}" alone, a separator,
// text that is not UTF-8, or a pattern without a field, which would give every song one name.
name_pattern parse_name_pattern(std::string_view text);

// A song's name by the pattern, before it is a file's: each value with separators, characters
// Windows refuses and control characters as "_". song_file_names claims it as any song's name,
// which cuts it to fit, adds ".mp3" and numbers the later songs of one name. `name` and `id` are
// the song's in its list; "{title}" gives `name` as the window claims it.
std::string song_name_by(const name_pattern &pattern, const std::string &name,
                         const std::string &id, const song_tags &tags);
