#pragma once

#include <string>
#include <string_view>

// UTF-16, the form of Windows' own calls. A byte that is not UTF-8 becomes U+FFFD; an unpaired
// surrogate becomes U+FFFD in UTF-8.
std::u16string utf16_of(std::string_view utf8);
std::string utf8_of_utf16(std::u16string_view utf16);

#if defined(_WIN32)
// wchar_t is a UTF-16 unit there.
inline std::wstring wide_of(std::string_view utf8)
{
    const std::u16string units = utf16_of(utf8);
    return std::wstring(units.begin(), units.end());
}
inline std::string utf8_of_wide(std::wstring_view wide)
{
    return utf8_of_utf16(std::u16string(wide.begin(), wide.end()));
}
#endif
