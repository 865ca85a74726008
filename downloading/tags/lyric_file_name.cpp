/*
 * Derives the lyrics' file name from the song's.
 */
#include "downloading/tags/lyric_file_name.h"

#include <string_view>

std::string lyric_file_name(const std::string &song_file_name)
{
    constexpr std::string_view song_extension = ".mp3";
    std::string name = song_file_name;
    // The match is case-sensitive: "a.MP3" becomes "a.MP3.lrc".
    if (name.ends_with(song_extension))
        name.resize(name.size() - song_extension.size());
    return name + ".lrc";
}
