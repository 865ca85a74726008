#pragma once

#include "downloading/disk/song_download.h"
#include "downloading/disk/song_on_disk.h"
#include "downloading/disk/song_writer.h"
#include "downloading/disk/worker_outcome.h"
#include "downloading/net/http_client.h"
#include "downloading/net/rest_of_body.h"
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

// The body of a song's audio answers: into the song's file by the disk workers when the head
// says it is a song, read to its end and dropped when not, so that the connection stays usable.
// The file's tag comes first, so a song's bytes wait in memory until its tag is given: the run
// gives it once it knows what the tag says of the lyrics. A body cut off stays, for the next try
// to ask for the rest of it; one that starts over cuts the file back to the tag.
class audio_sink : public reply_sink {
public:
    audio_sink(disk_workers &disk, std::filesystem::path folder,
               std::optional<std::chrono::milliseconds> track_length)
        : disk(disk)
        , folder(std::move(folder))
        , track_length(track_length)
    {
    }

    // A try is asked of that address: for the rest of the body in hand, or for all of it.
    void asking(std::string address, bool for_rest)
    {
        asked = std::move(address);
        rest_from = for_rest ? std::optional(received) : std::nullopt;
        most_received = std::max(most_received, received);
        started_over = false;
        song = false;
        other.clear();
    }
    // Whether the next try may ask for the rest of what is in hand.
    bool rest_may_be_asked() const { return received > 0 && rest_can_be_asked(first); }
    // Whether the try under way asked for the rest.
    bool asked_rest() const { return rest_from.has_value(); }
    // Where the try under way was asked.
    const std::string &address() const { return asked; }
    // What is in hand may be asked for no more: the host did not give its rest.
    void forget_rest() { first = reply_head(); }
    // Whether the try under way went on with the body and brought at least that many bytes
    // beyond the most any try before it held.
    bool went_further(std::int64_t step) const
    {
        return !started_over && rest_can_be_asked(first) && received >= most_received + step;
    }

    void begin(const reply_head &head) override
    {
        if (rest_from) {
            song = is_rest_of(first, head, *rest_from, asked);
            if (song)
                return;
            // Only a whole body starts the song over from this answer.
            forget_rest();
            if (head.status != 200)
                return;
        }
        song = is_song(head);
        if (!song)
            return;
        if (received > 0) {
            received = 0;
            early.clear();
            if (file)
                file->start_over();
            started_over = true;
        }
        first = head;
    }
    void take(const char *data, std::size_t size) override
    {
        if (!song) {
            if (other.size() < most_kept)
                other.append(data, std::min(size, most_kept - other.size()));
            return;
        }
        received += static_cast<std::int64_t>(size);
        if (file)
            file->append(data, size);
        else
            early.append(data, size);
    }
    // More than this of one song waiting for the disk pauses its transfer, so that memory stays
    // flat on a slow disk.
    static constexpr std::int64_t most_waiting = std::int64_t{4} << 20;
    // Less waits for the tag: a lyric reply comes in a round trip, long before a line carries
    // this much, and only a fast one fills it, where the pause costs nothing.
    static constexpr std::int64_t most_before_tag = std::int64_t{1} << 20;
    bool full() const override
    {
        return file ? file->waiting() > most_waiting
                    : static_cast<std::int64_t>(early.size()) > most_before_tag;
    }

    // A song whose file waits for its tag.
    bool wants_tag() const { return song && !file; }
    // The song's file, its tag first, then what came so far.
    void give_tag(std::string tag)
    {
        file = std::make_unique<song_writer>(disk, folder, std::move(tag), track_length);
        // Handed over as they are: a copy would hold them twice.
        if (!early.empty())
            file->append(std::move(early));
        early = std::string();
    }

    disk_workers &disk;
    std::filesystem::path folder;
    // The track's, when the service says it: what the audio is held up against.
    std::optional<std::chrono::milliseconds> track_length;
    bool song = false;                 // the answer under way is the song, or the rest of it
    std::string early;                 // of a song, before its tag
    std::unique_ptr<song_writer> file; // once the song has its tag
    // The start of an answer that is no song, where the music service says why it refused.
    static constexpr std::size_t most_kept = 4096;
    std::string other;

    // The head of the answer whose body is in hand, and how much of it: the rest is asked of
    // where it came from.
    reply_head first;
    std::int64_t received = 0;

private:
    std::string asked;
    std::optional<std::int64_t> rest_from;
    std::int64_t most_received = 0; // by the tries before the one under way
    bool started_over = false;      // the try under way began the body again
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

// One song's lyrics in a run: asked for in the run's order, in a queue of their own, so that a
// song leaves its place among those in transfer once its audio has ended, whatever its lyrics do.
struct lyrics_in_hand {
    enum class step {
        queued,  // to be asked for, once the music service gives a turn
        asking,  // in transfer
        held,    // in hand, to be written once the song has its name
        writing, // beside the song, by the disk workers
        over,    // written, or none to be had in this run
    };

    lyrics_in_hand(transfer_set &transfers, std::size_t at, std::string id,
                   const song_details &details)
        : transfers(transfers)
        , at(at)
        , id(std::move(id))
        , details(details)
    {
    }
    // Its transfer ends with it, before the reply it writes into.
    ~lyrics_in_hand()
    {
        if (reply.transfer)
            transfers.cancel(*reply.transfer);
    }
    lyrics_in_hand(const lyrics_in_hand &) = delete;
    lyrics_in_hand &operator=(const lyrics_in_hand &) = delete;

    transfer_set &transfers;
    std::size_t at; // in the run's order
    std::string id;
    const song_details &details;

    step now = step::queued;
    std::size_t tries = 0;
    // When it may be asked again after an answer that was its own trouble, not the service's.
    std::chrono::steady_clock::time_point retry_at{};
    std::chrono::steady_clock::time_point sent_at{};
    std::size_t cookies_at_send = 0;
    reply_in_hand reply;
    // The merged text, once the service answered: empty when it said the song has none.
    std::optional<std::string> text;
    // The song's tag took the text. An empty one goes beside a song only when its tag could not
    // take it, so that no later run asks again.
    bool in_tag = false;
    std::string file_bytes; // of the .lrc, while held
    std::unique_ptr<song_writer> file;

    // Its song's end: saved under that name, or not saved at all.
    bool song_over = false;
    std::optional<std::string> song_file;
};

// One song of a run from its start to its end: its audio, a few steps that the run's loop takes
// as their transfers and their disk work end, and a hold on its lyrics, whose tag frame its file
// carries when they are in hand before its first byte is written.
struct song_in_hand {
    enum class audio_step {
        looking, // at what its name holds on disk, by the disk workers
        cover,   // waiting for the album's cover, which goes into its tag
        ready,   // to be asked for, once its host has no wait and its retry is due
        asking,  // in transfer
        naming,  // all in, being synced and named by the disk workers
        over,    // saved, kept or failed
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
    // Its transfer ends with it, before the sink it writes into.
    ~song_in_hand()
    {
        if (audio_transfer)
            transfers.cancel(*audio_transfer);
    }
    song_in_hand(const song_in_hand &) = delete;
    song_in_hand &operator=(const song_in_hand &) = delete;

    bool done() const { return audio == audio_step::over; }
    // The last byte of its song is in: what is left is its tag, its sync and its name, or
    // nothing. An answer that is no song may be tried again.
    bool audio_in() const
    {
        return audio == audio_step::naming || audio == audio_step::over ||
               (audio == audio_step::asking && audio_result && !audio_result->failure &&
                into->song);
    }

    transfer_set &transfers;
    std::size_t at;   // in the run's order
    std::string name; // by the run's pattern, from which its file's name is made
    std::string id;
    std::string file_name;
    const song_details &details;

    // What a disk worker found at its name.
    std::shared_ptr<worker_outcome<song_on_disk>> looked;

    audio_step audio = audio_step::looking;
    song_tags tags; // with its cover, once in hand
    std::size_t tries = 0;
    std::size_t refusals = 0; // of its media address by the music service
    std::chrono::steady_clock::time_point retry_at{};
    std::chrono::steady_clock::time_point audio_sent_at{};
    std::unique_ptr<audio_sink> into;
    std::optional<transfer_set::transfer_id> audio_transfer;
    std::optional<transfer_result> audio_result;
    bool saved = false;
    bool kept = false; // found on disk, not fetched

    // Its lyrics, when they are asked for in this run; shared with the run's lyric queue, where
    // they stay after the song has gone.
    std::shared_ptr<lyrics_in_hand> lyrics;
};
