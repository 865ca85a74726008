#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The engine's file system calls on Windows, the only place they are made. Each takes a path as
// the engine holds it and hands the system its "\\?\" form (win32_long_path): outside that form
// Windows cuts paths at 260 characters unless the user has set LongPathsEnabled, whatever the
// manifest declares. A call that fails leaves the system's reason in GetLastError().

struct win32_handle_closer {
    void operator()(void *handle) const;
};
// Empty when the call failed.
using win32_handle = std::unique_ptr<void, win32_handle_closer>;

enum class win32_entry { none, file, folder };
enum class links { followed, own };

// What is at the path: with links followed, what a link leads to (none for a link to nothing);
// else the entry itself. none also for a path that cannot be examined.
win32_entry win32_entry_at(const std::wstring &path, links how);

// Makes one folder, the one above it already there.
bool win32_create_folder(const std::wstring &path);

// A new file for writing, never one that is there; its handle may delete it. Shared for reading
// only: while it is open, no other handle may write it, delete it or have it alone.
win32_handle win32_create_new_file(const std::wstring &path);

// Gives the open file that path, on its own volume, without ever replacing what is there.
bool win32_rename_no_replace(void *file, const std::wstring &path);
// The same, replacing a file of that name in one step.
bool win32_rename_replacing(void *file, const std::wstring &path);

bool win32_delete_file(const std::wstring &path);

// An entry that is there, opened with the right to delete it and shared with no one: empty,
// with ERROR_SHARING_VIOLATION, while another handle has it open to read, write or delete it.
// A link is opened itself, never what it leads to.
win32_handle win32_open_alone_for_deleting(const std::wstring &path);
// Whether the open entry is a plain file: not a folder, not a link, not a device.
bool win32_is_plain_file(void *file);
// Marked, the file goes when its last handle closes, whoever closes it: also the system, when
// the process ends in any way. Unmarked, it stays.
bool win32_set_delete_on_close(void *file, bool remove);

// What a folder holds, by name, "." and ".." left out; none when it cannot be listed.
std::optional<std::vector<std::wstring>> win32_folder_names(const std::wstring &path);

// A file that is there, opened for reading, a link followed; others may still write or delete it.
win32_handle win32_open_for_reading(const std::wstring &path);
// Up to size bytes from where the open file is: fewer at its end, or where reading failed.
std::size_t win32_read(void *file, char *into, std::size_t size);

// For tests: called with every path as the system is given it, before the call. The program
// sets none.
using win32_path_observer = void (*)(const std::wstring &system_path);
void observe_win32_paths(win32_path_observer observer);
