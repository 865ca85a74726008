#pragma once

#include <cstddef>
#include <string_view>

// The most a cover may weigh: the service scales it to 500 by 500 pixels, far below this, and a
// tag is written before the song's first byte, whole, in memory.
constexpr std::size_t max_cover_size = std::size_t{2} * 1024 * 1024;

// Whether the bytes begin as a JPEG or PNG file does, the two kinds of picture players show.
bool is_cover_image(std::string_view bytes);

// "image/jpeg" or "image/png" by the bytes' beginning; empty for anything else.
std::string_view cover_mime_type(std::string_view bytes);
