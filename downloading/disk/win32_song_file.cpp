#include "downloading/disk/win32_song_file.h"

#include "downloading/disk/leftover_temporaries.h"
#include "downloading/disk/win32_file_calls.h"
#include "downloading/disk/win32_long_path.h"

#include "downloading/disk/windows_api.h"

#include <algorithm>

namespace {

// Of the shape that the next run's sweep knows for ours.
std::wstring random_part_name()
{
    const std::string name = new_temporary_name();
    return std::wstring(name.begin(), name.end());
}

} // namespace

win32_song_file::win32_song_file(const std::wstring &folder)
    : folder(folder)
    , long_folder(win32_long_path(folder))
{
    if (!long_folder.ends_with(L'\\'))
        long_folder += L'\\';
    // A name already taken, by a file of an earlier run or another process, is drawn again.
    for (int attempt = 1;; ++attempt) {
        temporary_name = random_part_name();
        file = win32_create_new_file(long_folder + temporary_name);
        if (file)
            break;
        const DWORD code = ::GetLastError();
        if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 10)
            throw win32_error("cannot create a file in", folder, code);
    }
    if (!win32_set_delete_on_close(file.get(), true)) {
        const DWORD code = ::GetLastError();
        discard();
        throw win32_error("cannot mark for deletion the temporary file in", folder, code);
    }
}

win32_song_file::~win32_song_file() = default;

void win32_song_file::write(const char *data, std::size_t size)
{
    constexpr std::size_t max_piece = std::size_t{1} << 30;
    while (size > 0) {
        DWORD written = 0;
        const BOOL ok = ::WriteFile(file.get(), data, static_cast<DWORD>(std::min(size, max_piece)),
                                    &written, nullptr);
        if (!ok || written == 0)
            throw win32_error("cannot write", folder + L'\\' + temporary_name,
                              ok ? ERROR_WRITE_FAULT : ::GetLastError());
        data += written;
        size -= written;
    }
}

void win32_song_file::truncate(std::int64_t size)
{
    LARGE_INTEGER at{};
    at.QuadPart = size;
    if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get()))
        throw win32_error("cannot cut back", folder + L'\\' + temporary_name, ::GetLastError());
}

bool win32_song_file::commit(const std::wstring &file_name)
{
    return give_name(file_name, false);
}

void win32_song_file::replace(const std::wstring &file_name)
{
    give_name(file_name, true);
}

bool win32_song_file::give_name(const std::wstring &file_name, bool replacing)
{
    const std::wstring shown = folder + L'\\' + file_name;
    if (!::FlushFileBuffers(file.get()))
        throw win32_error("cannot sync to disk", shown, ::GetLastError());
    // Still marked, the file would go under its new name when closed; the mark comes back if
    // the rename fails.
    if (!win32_set_delete_on_close(file.get(), false))
        throw win32_error("cannot keep", shown, ::GetLastError());
    const std::wstring target = long_folder + file_name;
    if (!(replacing ? win32_rename_replacing(file.get(), target)
                    : win32_rename_no_replace(file.get(), target))) {
        const DWORD code = ::GetLastError();
        // A name taken leaves the file open, marked again, for a name of its own.
        if (!replacing && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)) {
            if (win32_set_delete_on_close(file.get(), true))
                return false;
            const DWORD marking = ::GetLastError();
            discard();
            throw win32_error("cannot keep", shown, marking);
        }
        discard();
        throw win32_error("cannot save", shown, code);
    }
    file.reset();
    return true;
}

// Leaves nothing of ours: the delete mark, or failing that, an explicit delete once closed.
void win32_song_file::discard()
{
    if (file && win32_set_delete_on_close(file.get(), true)) {
        file.reset();
        return;
    }
    file.reset();
    win32_delete_file(long_folder + temporary_name);
}
