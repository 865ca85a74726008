#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A song file knows its song by the address of the song's page, a WOAS frame of its tag written
// before the cover, so that a later run finds the song under whatever name the file has. Only
// the tag's header and frames are read for it, never the audio, and never beyond the first
// 64 KiB of a file.

inline constexpr std::size_t song_id_reach = std::size_t{64} * 1024;

// A radio's program is known the same way, by its own page, and in a run by a key of its own,
// "program:<id>", which no song id can be.
std::string program_key(const std::string &program_id);

// The id as its page names it: a program's key without its prefix.
std::string id_of_key(const std::string &key);

// The address of the song's page, https://music.163.com/song?id=<id>, or of the program's for a
// program's key, https://music.163.com/program?id=<id>.
std::string song_page_address(const std::string &id);

// How many bytes from a file's start its ID3v2 tag takes, header included, given its first 10
// bytes; 0 when they are not the header of a tag of v2.3 or v2.4.
std::size_t tag_extent(std::string_view header);
// How many bytes from a file's start may hold the frame: its tag, at most song_id_reach.
std::size_t song_id_extent(std::string_view header);

// The song id, or the program's key, of the first WOAS frame naming a song's or a program's
// page, read from a file's first bytes. The walk ends at the cover (APIC), the padding, the
// tag's end, the end of the bytes given, or a frame that is not well formed; nothing is found
// in a tag Melvoran would not write (unsynchronised, or the frame compressed or encrypted), and
// nothing throws.
std::optional<std::string> read_song_id_frame(std::string_view start);

// What a later run reads of a file's tag: its song's id, as above, and whether the tag holds a
// lyric frame (USLT) before the cover, even an empty one, which says the service had none. A
// file without an id has no lyrics known either.
struct song_frames {
    std::optional<std::string> id;
    bool lyrics = false;
};
song_frames read_song_frames(std::string_view start);
