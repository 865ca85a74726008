#pragma once

#include "downloading/disk/win32_file_calls.h"
#include "downloading/disk/win32_file_error.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A song being written into a folder; it has its name only once complete. Until then it is a
// hidden temporary file that the system deletes when its handle closes, so a failure, a crash
// or a killed process leaves nothing behind. A power cut leaves it, for the next run in the
// folder to remove (leftover_temporaries.h): its handle, open while it is written, keeps any
// other from having it alone.
class win32_song_file {
public:
    // The folder must exist; an absolute path, UTF-16.
    explicit win32_song_file(const std::wstring &folder);
    // Not committed: nothing is left.
    ~win32_song_file();
    win32_song_file(const win32_song_file &) = delete;
    win32_song_file &operator=(const win32_song_file &) = delete;
    win32_song_file(win32_song_file &&) = delete;
    win32_song_file &operator=(win32_song_file &&) = delete;

    // A piece of the body as it arrives.
    void write(const char *data, std::size_t size);
    // Cuts it back to its first bytes, the next write going on from there.
    void truncate(std::int64_t size);

    // Flushes to disk, then gives the file its name in the folder. False, leaving nothing of
    // ours and the existing entry untouched, when the name is taken.
    bool commit(const std::wstring &file_name);
    // The same, replacing a file of that name in one step.
    void replace(const std::wstring &file_name);

private:
    void discard();
    bool give_name(const std::wstring &file_name, bool replacing);

    std::wstring folder;      // as given, for messages
    std::wstring long_folder; // "\\?\" form, ending in "\", names after it taken as they are
    std::wstring temporary_name;
    win32_handle file;
};
