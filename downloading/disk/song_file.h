#pragma once

#include "downloading/failures.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#if defined(_WIN32)
class win32_song_file;
#endif

// Makes the folder and any missing folder above it.
void make_folder(const std::filesystem::path &path);

// Makes the names given in a folder durable. Songs are synced one by one; their names only when
// the run leaves the folder, since a name lost to a power cut only means fetching it again.
void sync_folder(const std::filesystem::path &path);

// For tests: called on the writing thread before a file's bytes are synced to be given that
// name, which is held back until it returns. Set while no file is written.
void observe_syncs(std::function<void(const std::filesystem::path &named)> observer);
// For tests: called on the writing thread before bytes are written into a file of that folder,
// which waits until it returns. Set while no file is written.
void observe_writes(std::function<void(const std::filesystem::path &folder)> observer);

// For tests: called on the calling thread before a run makes, sweeps or syncs a folder, which is
// held back until it returns. Set while no run goes.
void observe_folder_calls(std::function<void(const std::filesystem::path &folder)> observer);
// Calls that observer, if any.
void folder_call_seen(const std::filesystem::path &folder);

// A song being written into its folder as it arrives. It has no name there until commit(), so
// a failure, a crash or a kill leaves nothing under the song's name, and where the system can
// make a file without a name (O_TMPFILE), nothing in the folder at all. Elsewhere it is a hidden
// temporary, held while written, which the next run in the folder removes when a crash left it
// (leftover_temporaries.h). Either way it has the mode the user's umask gives a new file. On
// Windows the system deletes the unfinished file itself when the process ends, however it ends:
// only a power cut leaves one for the next run.
class song_file {
public:
    enum class unnamed { when_possible, never };

    explicit song_file(std::filesystem::path folder, unnamed mode = unnamed::when_possible);
    ~song_file();
    song_file(const song_file &) = delete;
    song_file &operator=(const song_file &) = delete;

    void write(const char *data, std::int64_t size);
    // Cuts the file back to its first bytes, the next write going on from there: a body that
    // starts over keeps the tag before it.
    void truncate(std::int64_t size);
    // Syncs the bytes to disk and gives them the name (UTF-8) in the folder without ever
    // replacing what is there. Returns false, keeping the existing entry, when the name is taken.
    bool commit(const std::string &file_name);
    // The same, replacing a file of that name in one step: a reader finds the old file or the
    // new one, whole. For a file made with unnamed::never.
    void replace(const std::string &file_name);

    // Whether the bytes are in a file without a name.
    bool is_unnamed() const { return fd >= 0 && temporary.empty(); }

private:
    std::filesystem::path folder;
    int fd = -1;                     // the file, unnamed or under its temporary name; or -1
    std::filesystem::path temporary; // the hidden name until commit, empty for an unnamed file
#if defined(_WIN32)
    std::unique_ptr<win32_song_file> system_file;
#endif
    std::int64_t written = 0;
    std::int64_t written_back = 0; // bytes whose write-back to the disk has been started

    [[noreturn]] void fail(const std::string &doing) const;
};
