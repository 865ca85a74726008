#pragma once

#include <string>

// The name of the lyrics beside a song file (UTF-8): its ".mp3" becomes ".lrc", so that a
// player finds them by the song's own name, "晴天 (2).mp3" → "晴天 (2).lrc".
std::string lyric_file_name(const std::string &song_file_name);
