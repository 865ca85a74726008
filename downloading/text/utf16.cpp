/*
 * Converts between UTF-8 and UTF-16 one code point at a time, leaving the rules of UTF-8 to
 * code_points and append_utf8.
 */
#include "downloading/text/utf16.h"

#include "downloading/text/utf8.h"

std::u16string utf16_of(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (const char32_t point : code_points(utf8)) {
        if (point >= 0x10000) {
            // U+1F600 less 0x10000 is 0xf600: its upper bits, 0x3d, give 0xd83d and its low ten,
            // 0x200, give 0xde00.
            out += static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff));
        } else {
            out += static_cast<char16_t>(point);
        }
    }
    return out;
}

std::string utf8_of_utf16(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        const bool high = unit >= 0xd800 && unit <= 0xdbff;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xdc00 && utf16[i + 1] <= 0xdfff) {
            append_utf8(out, 0x10000 + ((unit - 0xd800) << 10) + (utf16[i + 1] - 0xdc00));
            // The low half is used up here; read again, it would count as unpaired and add a
            // U+FFFD.
            ++i;
        } else if (unit >= 0xd800 && unit <= 0xdfff) {
            append_utf8(out, 0xfffd);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}
