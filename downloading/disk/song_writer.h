#pragma once

#include "downloading/disk/disk_workers.h"
#include "downloading/disk/song_download.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// One file of a run, written and named by the disk workers while the window's thread goes on: a
// song (its tag, then its audio as it arrives, less the service's tags) or a whole small file
// beside it (its lyrics). The window's thread hands bytes over and reads how it ended; only the
// workers touch the file, in its own line of work.
class song_writer {
public:
    // A song into the folder, its tag first, its audio held up against the track's length.
    song_writer(disk_workers &disk, std::filesystem::path folder, std::string tag,
                std::optional<std::chrono::milliseconds> track_length = {});
    // A file of these bytes, under that name in the folder.
    song_writer(disk_workers &disk, std::filesystem::path folder, std::string bytes,
                std::string file_name);
    // Unless finish() was called, nothing of it is ever named: what was handed over is dropped
    // and the file freed on the disk workers. A finish handed over is done first.
    ~song_writer();
    song_writer(const song_writer &) = delete;
    song_writer &operator=(const song_writer &) = delete;

    // Audio bytes, copied.
    void append(const char *data, std::size_t size);
    // Audio bytes, taken as they are: what came while the song waited for its tag.
    void append(std::string bytes);
    // The audio handed over so far is dropped, in the file too: what follows is its first byte.
    void start_over();
    // Bytes handed over and not yet written.
    std::int64_t waiting() const { return shared->waiting.load(); }
    // Gives the file its name (UTF-8) once everything before is written and synced. Once it has
    // ended with its name taken, it may be given another.
    void finish(std::string file_name);

    // Whether the disk workers is done with it: named, found its name taken, or failed.
    bool ended() const { return shared->ended.load(); }
    // How it ended, once ended(); rethrows the disk_error that ended it.
    song_download::ending ending() const;
    // The length of its audio, once ended, when it is MPEG.
    std::optional<std::chrono::milliseconds> audio_length() const;

private:
    struct state {
        state(std::filesystem::path folder, std::string tag,
              std::optional<std::chrono::milliseconds> track_length)
            : download(std::move(folder), std::move(tag), track_length)
        {
        }
        song_download download; // the disk workers's alone
        std::atomic<std::int64_t> waiting{0};
        std::atomic<bool> abandoned{false};
        std::atomic<bool> ended{false};
        std::mutex lock; // over what follows, written once by the disk workers
        song_download::ending how = song_download::ending::saved;
        std::optional<std::chrono::milliseconds> audio_length;
        std::exception_ptr failure;
    };

    // Runs the work in the file's line unless the file was given up or has failed, then counts
    // off the bytes it was handed.
    void post(std::function<void(state &)> work, std::int64_t handed_over = 0);

    disk_workers &disk;
    std::shared_ptr<disk_workers::line> own_line;
    std::shared_ptr<state> shared;
    bool finishing = false;
};
