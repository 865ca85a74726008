#pragma once

#include <string>
#include <string_view>
#include <vector>

// UTF-8, the engine's one form of text, read and written by code point.

// The code points of the text; a byte that starts no valid sequence (an encoded surrogate, an
// overlong form, a cut sequence) becomes `invalid`, one for each such byte.
std::vector<char32_t> code_points(std::string_view text, char32_t invalid = U'\uFFFD');

// The code point in UTF-8; appended to `out`.
void append_utf8(std::string &out, char32_t point);
std::string utf8_of(const std::vector<char32_t> &points);

// UTF-16 units of one code point.
inline std::size_t utf16_units(char32_t point)
{
    return point >= 0x10000 ? 2 : 1;
}

// Whether the text is whole UTF-8.
bool is_utf8(std::string_view text);

// Whether the code point is Unicode white space, the ideographic space (U+3000) that Chinese
// input methods type among them.
bool is_white_space(char32_t point);

// The text without surrounding white space.
std::string trimmed(std::string_view text);
