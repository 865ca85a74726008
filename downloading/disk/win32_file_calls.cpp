/*
 * Takes each path through for_system, which puts it in the system's long form and shows it to the
 * observer, before any Win32 call sees it. The opening functions return owning handles, and the
 * functions that rename, mark, examine or read then work on such a handle instead of a path. A
 * path that cannot be converted throws win32_file_error, except from win32_entry_at; failures of
 * the system calls themselves come back as results.
 */
#include "downloading/disk/win32_file_calls.h"

#include "downloading/disk/win32_file_error.h"
#include "downloading/disk/win32_long_path.h"

#include "downloading/disk/windows_api.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A plain global without a lock, so it is to be changed only while no other thread makes file
// calls.
win32_path_observer observer = nullptr;

std::wstring for_system(const std::wstring &path)
{
    std::wstring long_path = win32_long_path(path);
    if (observer)
        observer(long_path);
    return long_path;
}

// CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null: kept as it is, it would
// test as an open file and be handed to CloseHandle. As null it tests as empty, and unique_ptr
// does not call its closer.
win32_handle owned(HANDLE handle)
{
    return win32_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

} // namespace

void win32_handle_closer::operator()(void *handle) const
{
    ::CloseHandle(handle);
}

win32_entry win32_entry_at(const std::wstring &path, links how)
{
    std::wstring system_path;
    // for_system throws for a path with no long form; to a caller asking what is there, that is
    // the same as nothing.
    try {
        system_path = for_system(path);
    } catch (const win32_file_error &) {
        return win32_entry::none;
    }
    DWORD attributes = ::GetFileAttributesW(system_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return win32_entry::none;
    // The attributes read so far are the link's own, which is all links::own wants. To follow it,
    // the target has to be opened and asked for its attributes instead.
    if (how == links::followed && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Opened, a link is the entry it leads to; a folder opens with backup semantics only.
        const win32_handle target =
            owned(::CreateFileW(system_path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION found{};
        if (!target || !::GetFileInformationByHandle(target.get(), &found))
            return win32_entry::none;
        attributes = found.dwFileAttributes;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? win32_entry::folder : win32_entry::file;
}

bool win32_create_folder(const std::wstring &path)
{
    return ::CreateDirectoryW(for_system(path).c_str(), nullptr);
}

win32_handle win32_create_new_file(const std::wstring &path)
{
    // DELETE is asked for beside writing because renaming and marking for deletion through this
    // handle both need it. CREATE_NEW fails when the name is taken, which win32_song_file answers
    // by drawing another.
    return owned(::CreateFileW(for_system(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

namespace {

bool rename_file(void *file, const std::wstring &path, bool replace)
{
    const std::wstring target = for_system(path);
    const std::size_t name_bytes = target.size() * sizeof(wchar_t);
    // FILE_RENAME_INFO ends in a name array of one character, so the name's bytes are added to its
    // size. A target of 20 characters adds 40 bytes, and the room the structure itself brings
    // leaves zeros after the name.
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
    auto *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    // In bytes, not characters, and without the terminator.
    rename->FileNameLength = static_cast<DWORD>(name_bytes);
    std::memcpy(rename->FileName, target.data(), name_bytes); // the buffer's zeros end it
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size()));
}

} // namespace

bool win32_rename_no_replace(void *file, const std::wstring &path)
{
    return rename_file(file, path, false);
}

bool win32_rename_replacing(void *file, const std::wstring &path)
{
    return rename_file(file, path, true);
}

bool win32_delete_file(const std::wstring &path)
{
    return ::DeleteFileW(for_system(path).c_str());
}

win32_handle win32_open_alone_for_deleting(const std::wstring &path)
{
    // Share mode 0 is what makes the handle exclusive. Without FILE_FLAG_BACKUP_SEMANTICS a folder
    // cannot be opened this way, and FILE_READ_ATTRIBUTES lets win32_is_plain_file examine what
    // was.
    return owned(::CreateFileW(for_system(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool win32_is_plain_file(void *file)
{
    BY_HANDLE_FILE_INFORMATION found{};
    return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &found) &&
           (found.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool win32_set_delete_on_close(void *file, bool remove)
{
    // Set by position: windows.h makes a macro of the field's name, DeleteFile.
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove)};
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof(disposition));
}

std::optional<std::vector<std::wstring>> win32_folder_names(const std::wstring &path)
{
    // The search takes a pattern: "C:\Music" becomes "\\?\C:\Music\*". A root such as "\\?\C:\"
    // already ends in its separator and gets only the star, since doubled separators are not
    // tidied up in this form.
    std::wstring pattern = for_system(path);
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    pattern += L'*';
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // Only a drive's root can hold nothing at all, not even "." and "..".
        if (::GetLastError() == ERROR_FILE_NOT_FOUND &&
            win32_entry_at(path, links::followed) == win32_entry::folder)
            return names;
        return std::nullopt;
    }
    // Closes the search on every way out from here, also when adding a name throws.
    const struct search_closer {
        HANDLE search;
        ~search_closer() { ::FindClose(search); }
    } closing{search};
    // FindFirstFileExW has already filled in the first entry, so it is handled before the next is
    // asked for.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &found));
    // FindNextFileW returns false at the end and on an error alike. Only this code means the list
    // is whole; a partial one is not returned.
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        return std::nullopt;
    return names;
}

win32_handle win32_open_for_reading(const std::wstring &path)
{
    return owned(::CreateFileW(for_system(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::size_t win32_read(void *file, char *into, std::size_t size)
{
    // ReadFile takes a 32-bit size, so a larger request goes in pieces of at most 1 GiB: 2.5 GiB
    // is asked for as 1, 1 and 0.5 when each read is filled.
    constexpr std::size_t max_piece = std::size_t{1} << 30;
    std::size_t got = 0;
    while (got < size) {
        DWORD piece = 0;
        // A read that succeeds with no bytes is the end of the file. A failed one stops the loop
        // too, and the bytes before it still count.
        if (!::ReadFile(file, into + got, static_cast<DWORD>(std::min(size - got, max_piece)),
                        &piece, nullptr) ||
            piece == 0)
            break;
        got += piece;
    }
    return got;
}

void observe_win32_paths(win32_path_observer new_observer)
{
    observer = new_observer;
}
