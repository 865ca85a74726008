#pragma once

#include "downloading/disk/song_download.h"
#include "downloading/disk/song_on_disk.h"
#include "downloading/disk/song_writer.h"
#include "downloading/disk/worker_outcome.h"
#include "downloading/net/http_client.h"
#include "downloading/net/transfer_set.h"
#include "downloading/service/song_answer.h"
#include "downloading/tags/song_tags.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The body of one audio answer: into the song's file by the disk workers when the head says it is
// a song, read to its end and dropped when not, so that the connection stays usable.
class audio_sink : public reply_sink {
public:
    audio_sink(disk_workers &disk, std::filesystem::path folder, std::string tag,
               std::optional<std::chrono::milliseconds> track_length)
        : disk(disk)
        , folder(std::move(folder))
        , tag(std::move(tag))
        , track_length(track_length)
    {
    }
    void begin(const reply_head &head) override
    {
        if (is_song(head))
            file = std::make_unique<song_writer>(disk, folder, tag, track_length);
    }
    void take(const char *data, std::size_t size) override
    {
        if (file)
            file->append(data, size);
        else if (other.size() < most_kept)
            other.append(data, std::min(size, most_kept - other.size()));
    }
    // More than this of one song waiting for the disk pauses its transfer, so that memory stays
    // flat on a slow disk.
    static constexpr std::int64_t most_waiting = std::int64_t{4} << 20;
    bool full() const override { return file && file->waiting() > most_waiting; }

    disk_workers &disk;
    std::filesystem::path folder;
    std::string tag;
    // The track's, when the service says it: what the audio is held up against.
    std::optional<std::chrono::milliseconds> track_length;
    std::unique_ptr<song_writer> file; // once the answer is known to be a song
    // The start of an answer that is no song, where the music service says why it refused.
    static constexpr std::size_t most_kept = 4096;
    std::string other;
};

// A reply kept whole in memory, with the transfer that brings it.
struct reply_in_hand {
    reply_in_hand() = default;
    reply_in_hand(const reply_in_hand &) = delete;
    reply_in_hand &operator=(const reply_in_hand &) = delete;
    // Ready to be asked for again.
    void clear()
    {
        body.clear();
        transfer.reset();
        result.reset();
    }

    std::string body;
    memory_sink sink{body};
    std::optional<transfer_set::transfer_id> transfer;
    std::optional<transfer_result> result; // once it has ended
};

// An album's cover, asked for once by the first of its songs and waited for by the others.
struct cover_in_hand {
    reply_in_hand reply;
    bool ready = false;
    std::string image; // empty when it could not be had
};

// One song of a run from its start to its end: its audio and its lyrics, each a few steps that
// the run's loop takes as their transfers and their disk work end.
struct song_in_hand {
    enum class audio_step {
        looking, // at what its name holds on disk, by the disk workers
        cover,   // waiting for the album's cover, which goes into its tag
        ready,   // to be asked for, once its host has no wait and its retry is due
        asking,  // in transfer
        naming,  // all in, being synced and named by the disk workers
        over,    // saved, kept or failed
    };
    enum class lyric_step {
        ready,   // to be asked for, once the music service has no wait
        asking,  // in transfer
        held,    // in hand, to be written once the song has its name
        writing, // by the disk workers
        over,    // written, or none to be had
    };

    song_in_hand(transfer_set &transfers, std::size_t at, std::string name, std::string id,
                 std::string file_name, const song_details &details)
        : transfers(transfers)
        , at(at)
        , name(std::move(name))
        , id(std::move(id))
        , file_name(std::move(file_name))
        , details(details)
    {
    }
    // Its transfers end with it, before the sinks they write into.
    ~song_in_hand()
    {
        if (audio_transfer)
            transfers.cancel(*audio_transfer);
        if (lyrics.transfer)
            transfers.cancel(*lyrics.transfer);
    }
    song_in_hand(const song_in_hand &) = delete;
    song_in_hand &operator=(const song_in_hand &) = delete;

    bool done() const { return audio == audio_step::over && lyric == lyric_step::over; }

    transfer_set &transfers;
    std::size_t at;   // in the run's order
    std::string name; // in the run's song list, from which its file's name is made
    std::string id;
    std::string file_name;
    const song_details &details;

    // What a disk worker found at its name.
    std::shared_ptr<worker_outcome<song_on_disk>> looked;

    audio_step audio = audio_step::looking;
    std::string tag;
    std::size_t tries = 0;
    std::size_t refusals = 0; // of its media address by the music service
    std::chrono::steady_clock::time_point retry_at{};
    std::chrono::steady_clock::time_point audio_sent_at{};
    std::unique_ptr<audio_sink> into;
    std::optional<transfer_set::transfer_id> audio_transfer;
    std::optional<transfer_result> audio_result;
    bool saved = false;
    bool kept = false; // found on disk, not fetched

    lyric_step lyric = lyric_step::over;
    reply_in_hand lyrics;
    std::chrono::steady_clock::time_point lyric_sent_at{};
    std::string lyric_bytes;
    std::unique_ptr<song_writer> lyric_file;
};
