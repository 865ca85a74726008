#pragma once

#include <string>

// Names from the music service become exactly one path component, the same on every system and
// valid on Windows as on Linux: never a separator, "." or "..", a reserved device name, a
// trailing dot or space, or more than 255 UTF-8 bytes or UTF-16 units. Texts are UTF-8; a byte
// that is not becomes "_".

// A folder name (a playlist creator's nickname); the empty name becomes "_".
std::string path_safe_name(const std::string &name);

// A song's file name: the name made safe, then ".mp3", or for a later copy of a name " (2).mp3",
// " (3).mp3", …. The empty name gives "_.mp3", never the hidden ".mp3".
std::string song_file_name(const std::string &name, int copy = 1);

// A list file's name, as a song's: the title made safe, then ".m3u8", " (2).m3u8", ….
std::string list_file_name(const std::string &title, int copy = 1);

// The name with each separator, character Windows refuses, control character and byte that is
// not UTF-8 as "_", and nothing else changed: a part of a name, which can bring no folder of its
// own. The rules of a whole name (its length, its end, the device names) are left to the above.
std::string path_safe_characters(const std::string &name);
