/*
 * Filters byte by byte, comparing as unsigned so that the UTF-8 bytes from 0x80 up are kept;
 * "a\r\n\tb" becomes a, two spaces, b.
 */
#include "downloading/text/one_line.h"

std::string one_line_text(const std::string &text)
{
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            continue; // its LF becomes the space
        if (c == '\t' || c == '\n' || c == '\r')
            clean += ' ';
        else if (static_cast<unsigned char>(c) >= 0x20)
            clean += c;
    }
    return clean;
}
