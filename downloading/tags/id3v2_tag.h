#pragma once

#include "downloading/tags/song_tags.h"

#include <string>

// The bytes of an ID3v2.3 tag of the song, to stand before its audio: v2.3 since that is what
// Windows Explorer and older players read. Text frames are UTF-16 with a byte order mark, the one
// Unicode encoding v2.3 has; a field left out has no frame, and without any field there is no
// tag at all (empty).
std::string render_id3v2_3(const song_tags &tags);
