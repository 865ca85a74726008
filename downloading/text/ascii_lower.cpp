/*
 * Adds 32 to the bytes 'A' to 'Z' only, so multi-byte UTF-8 sequences pass unchanged.
 */
#include "downloading/text/ascii_lower.h"

#include <algorithm>

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return out;
}
