/*
 * Builds the one-line message of a win32_file_error from the caller's words, the path and the
 * system's text for the code. The code is passed in, not fetched here, so the caller must take
 * GetLastError() before another call changes it.
 */
#include "downloading/disk/win32_file_error.h"

#include "downloading/disk/windows_api.h"

#include <array>

namespace {

std::wstring system_reason(DWORD code)
{
    std::array<wchar_t, 512> text{};
    // Some system texts hold placeholders such as %1, for which there are no arguments here;
    // IGNORE_INSERTS leaves them as they stand.
    DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    // The system's texts end in ".\r\n", which would break the one-line messages.
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L'.' || text[length - 1] == L' '))
        --length;
    if (length == 0)
        return L"unknown reason";
    return {text.data(), length};
}

} // namespace

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    // The first call only measures, since the lengths differ: "é" is one UTF-16 unit but two
    // bytes. With the length given, no terminator is counted.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

win32_file_error win32_error(const std::string &what, const std::wstring &path, unsigned long code)
{
    std::string message = what;
    message += ' ' + utf8(path) + ": " + utf8(system_reason(code));
    message += " (error " + std::to_string(code) + ")";
    return win32_file_error{message};
}
