#pragma once

// Folders and files for the Windows test programs, through "\\?\" paths so that deep trees
// work too.

#include "downloading/disk/win32_long_path.h"

#include "downloading/disk/windows_api.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

struct handle_closer {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using owned_handle = std::unique_ptr<void, handle_closer>;

// Empty for a handle that failed, whichever of its two failure values the call gives.
inline owned_handle owned(HANDLE handle)
{
    return owned_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

struct folder_entry {
    std::wstring name;
    DWORD attributes = 0;
};

// What a folder holds, "." and ".." left out, as the system reports it.
inline std::vector<folder_entry> entries(const std::wstring &folder)
{
    std::vector<folder_entry> found;
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW((win32_long_path(folder) + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            found.push_back({name, data.dwFileAttributes});
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    return found;
}

inline bool make_folders(const std::wstring &path)
{
    const std::wstring full = win32_long_path(path);
    // Each folder below the "\\?\C:\" or "\\?\UNC\server\share\" root, in turn.
    for (std::size_t at = full.find(L'\\', 7); at != std::wstring::npos;
         at = full.find(L'\\', at + 1))
        ::CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    return ::CreateDirectoryW(full.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

inline bool write_file(const std::wstring &path, const std::string &bytes)
{
    const owned_handle file =
        owned(::CreateFileW(win32_long_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file &&
           ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

// A file's bytes, or "<missing>" when it cannot be read.
inline std::string read_file(const std::wstring &path)
{
    const owned_handle file =
        owned(::CreateFileW(win32_long_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return "<missing>";
    std::string bytes;
    std::vector<char> buffer(65536);
    DWORD got = 0;
    while (
        ::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
        got > 0)
        bytes.append(buffer.data(), got);
    return bytes;
}

// Files as they are found, folders once emptied: the deepest last found, first removed.
inline void remove_tree(const std::wstring &path)
{
    std::vector<std::wstring> folders{path};
    for (std::size_t next = 0; next < folders.size(); ++next) {
        const std::wstring folder = folders[next];
        for (const folder_entry &entry : entries(folder)) {
            const std::wstring inner = folder + L"\\" + entry.name;
            if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back(inner);
            else
                ::DeleteFileW(win32_long_path(inner).c_str());
        }
    }
    for (std::size_t i = folders.size(); i-- > 0;)
        ::RemoveDirectoryW(win32_long_path(folders[i]).c_str());
}

// A new empty folder in the system's temporary folder, removed with all it holds.
class scratch_folder {
public:
    scratch_folder()
    {
        static int made = 0;
        std::array<wchar_t, MAX_PATH + 1> temp{};
        const DWORD length = ::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
        folder = std::wstring(temp.data(), length) + L"melvoran-test-" +
                 std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
        remove_tree(folder);
        make_folders(folder);
    }
    ~scratch_folder() { remove_tree(folder); }
    scratch_folder(const scratch_folder &) = delete;
    scratch_folder &operator=(const scratch_folder &) = delete;
    scratch_folder(scratch_folder &&) = delete;
    scratch_folder &operator=(scratch_folder &&) = delete;

    const std::wstring &path() const { return folder; }

private:
    std::wstring folder;
};
