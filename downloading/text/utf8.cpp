/*
 * Reads and writes UTF-8 by code point. decode_one holds the rules of validity for both readers:
 * code_points replaces what it refuses and goes on, is_utf8 stops there. append_utf8 is the way
 * back and checks nothing, so a surrogate given to it comes out as three bytes that decode_one
 * refuses.
 */
#include "downloading/text/utf8.h"

namespace {

// The length of the sequence at `at`, and its code point; 0 when it is not valid UTF-8.
std::size_t decode_one(std::string_view text, std::size_t at, char32_t &point)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    // The smallest code point that needs this length. A smaller result is an overlong form: C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t least = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, point = lead & 0x1f, least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, point = lead & 0x0f, least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, point = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        // Each further byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4e2d.
        point = (point << 6) | (byte(at + i) & 0x3f);
    }
    if (point < least || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return 0;
    return length;
}

} // namespace

std::vector<char32_t> code_points(std::string_view text, char32_t invalid)
{
    std::vector<char32_t> points;
    // A code point takes at least one byte, so the byte count is enough room.
    points.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = decode_one(text, at, point);
        points.push_back(length ? point : invalid);
        // After a refusal only one byte is skipped, so a valid sequence right behind is still
        // found: E4 41 gives `invalid`, then A.
        at += length ? length : 1;
    }
    return points;
}

void append_utf8(std::string &out, char32_t point)
{
    const auto put = [&](unsigned value) { out += static_cast<char>(value); };
    if (point < 0x80) {
        put(point);
    } else if (point < 0x800) {
        put(0xc0 | (point >> 6));
        put(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        put(0xe0 | (point >> 12));
        put(0x80 | ((point >> 6) & 0x3f));
        put(0x80 | (point & 0x3f));
    } else {
        put(0xf0 | (point >> 18));
        put(0x80 | ((point >> 12) & 0x3f));
        put(0x80 | ((point >> 6) & 0x3f));
        put(0x80 | (point & 0x3f));
    }
}

std::string utf8_of(const std::vector<char32_t> &points)
{
    std::string out;
    out.reserve(points.size());
    for (const char32_t point : points)
        append_utf8(out, point);
    return out;
}

bool is_utf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const std::size_t length = decode_one(text, at, point);
        if (!length)
            return false;
        at += length;
    }
    return true;
}

bool is_white_space(char32_t point)
{
    return (point >= 0x09 && point <= 0x0d) || point == 0x20 || point == 0x85 || point == 0xa0 ||
           point == 0x1680 || (point >= 0x2000 && point <= 0x200a) || point == 0x2028 ||
           point == 0x2029 || point == 0x202f || point == 0x205f || point == 0x3000;
}

std::string trimmed(std::string_view text)
{
    const std::vector<char32_t> points = code_points(text);
    std::size_t first = 0;
    std::size_t last = points.size();
    // In a text of nothing but white space first reaches last here, the second loop does not run,
    // and the result is empty.
    while (first < last && is_white_space(points[first]))
        ++first;
    while (last > first && is_white_space(points[last - 1]))
        --last;
    // With nothing to trim the bytes are returned as they came, invalid ones included; a trimmed
    // text is encoded anew, with U+FFFD for each invalid byte.
    if (first == 0 && last == points.size())
        return std::string(text);
    return utf8_of(std::vector<char32_t>(points.begin() + static_cast<std::ptrdiff_t>(first),
                                         points.begin() + static_cast<std::ptrdiff_t>(last)));
}
