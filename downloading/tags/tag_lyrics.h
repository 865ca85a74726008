#pragma once

#include <optional>
#include <string>

// The lyrics of the first lyric frame (USLT) of the ID3v2 tag these bytes of a song file begin
// with, in UTF-8: empty for the service's word that the song has none, nothing when the tag
// holds no such frame within the bytes given.
std::optional<std::string> read_tag_lyrics(const std::string &start);
