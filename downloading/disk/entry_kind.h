#pragma once

#include <filesystem>

#if defined(_WIN32)
#include "downloading/disk/win32_file_calls.h"
#endif

// What a song's path holds before it is fetched. A link to a file counts as the file; a link to
// nothing, a folder or a device is in the way. A path that cannot be examined counts as free:
// saving there then fails and says why.
enum class entry_kind { none, file, in_the_way };

#if defined(_WIN32)
// Through the system's own calls, on the long form of the path.
inline entry_kind entry_at(const std::filesystem::path &path)
{
    switch (win32_entry_at(path.wstring(), links::followed)) {
    case win32_entry::file:
        return entry_kind::file;
    case win32_entry::folder:
        return entry_kind::in_the_way;
    case win32_entry::none:
        break;
    }
    return win32_entry_at(path.wstring(), links::own) == win32_entry::none ? entry_kind::none
                                                                           : entry_kind::in_the_way;
}

// Whether a folder is there, without throwing for what cannot be examined.
inline bool is_folder(const std::filesystem::path &path)
{
    return win32_entry_at(path.wstring(), links::followed) == win32_entry::folder;
}
#else
inline entry_kind entry_at(const std::filesystem::path &path)
{
    std::error_code failed;
    if (std::filesystem::is_regular_file(std::filesystem::status(path, failed)))
        return entry_kind::file;
    const auto own = std::filesystem::symlink_status(path, failed);
    return failed || !std::filesystem::exists(own) ? entry_kind::none : entry_kind::in_the_way;
}

// Whether a folder is there, without throwing for what cannot be examined.
inline bool is_folder(const std::filesystem::path &path)
{
    std::error_code failed;
    return std::filesystem::is_directory(path, failed);
}
#endif
