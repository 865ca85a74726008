/*
 * Resolves the path through the system first, then picks the prefix by how the result begins. The
 * order matters: behind "\\?\" the system no longer resolves "..", "/" or a relative path.
 */
#include "downloading/disk/win32_long_path.h"

#include "downloading/disk/win32_file_error.h"

#include "downloading/disk/windows_api.h"

namespace {

const std::wstring verbatim = L"\\\\?\\";

bool has_drive(const std::wstring &path)
{
    return path.size() >= 3 && path[1] == L':' && path[2] == L'\\' &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}

// GetFullPathNameW is plain string work, without the 260-character limit.
std::wstring full_path(const std::wstring &path)
{
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            throw win32_error("cannot resolve the path", path, ::GetLastError());
        // On success the length leaves out the terminator and so is below the buffer's size.
        // Otherwise it is the size needed, terminator included, and the next round uses it.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace

std::wstring win32_long_path(const std::wstring &path)
{
    if (path.starts_with(verbatim))
        return path;
    const std::wstring full = full_path(path);
    // "D:/a/../b" is "D:\b" by now and gives "\\?\D:\b"; "\\nas\music" gives "\\?\UNC\nas\music".
    if (has_drive(full))
        return verbatim + full;
    // "\\server\share\...", but not "\\.\" or "\\?\", which name devices.
    if (full.size() > 2 && full.starts_with(L"\\\\") && full[2] != L'.' && full[2] != L'?')
        return verbatim + L"UNC\\" + full.substr(2);
    throw win32_error("cannot use the path", path, ERROR_BAD_PATHNAME);
}
