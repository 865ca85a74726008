/*
 * Converts between UTF-8 and UTF-16 by two system calls each way: the first, without a buffer,
 * returns the length needed, the second fills a string of that length. Empty input is answered
 * beforehand, as the system's calls fail on a length of 0.
 */
#include "window/win32/utf16.h"

#include "downloading/disk/windows_api.h"
#include "window/win32/last_error.h"

#include <limits>
#include <stdexcept>

namespace {

// The system takes lengths as int, where a larger size could turn negative, and -1 there means
// text up to its terminating null.
int checked_size(std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::length_error("text too long for the system's conversion");
    return static_cast<int>(size);
}

} // namespace

std::wstring to_utf16(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = checked_size(utf8.size());
    // With the size given, the count includes no added terminating null, and nulls within the text
    // are converted like other characters.
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (needed == 0)
        throw_last_error("MultiByteToWideChar");
    std::wstring text(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), needed);
    return text;
}

std::string to_utf8(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = checked_size(utf16.size());
    // The lengths differ: a Chinese character of one UTF-16 unit needs three bytes.
    const int needed =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed == 0)
        throw_last_error("WideCharToMultiByte");
    std::string text(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), needed, nullptr, nullptr);
    return text;
}
