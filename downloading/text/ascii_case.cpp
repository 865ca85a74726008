#include "downloading/text/ascii_case.h"

namespace {

// The text with each byte from first to last moved by the given distance.
std::string moved(std::string_view text, char first, char last, int by)
{
    std::string out(text);
    for (char &c : out)
        if (c >= first && c <= last)
            c = static_cast<char>(c + by);
    return out;
}

} // namespace

std::string ascii_lower(std::string_view text)
{
    return moved(text, 'A', 'Z', 'a' - 'A');
}

std::string ascii_upper(std::string_view text)
{
    return moved(text, 'a', 'z', 'A' - 'a');
}
