#pragma once

#include "downloading/bound_text.h"
#include "downloading/disk/disk_workers.h"
#include "downloading/disk/list_file.h"
#include "downloading/disk/name_pattern.h"
#include "downloading/disk/song_file_names.h"
#include "downloading/disk/song_ids_on_disk.h"
#include "downloading/main_window.h"
#include "downloading/net/http_client.h"
#include "downloading/net/transfer_set.h"
#include "downloading/patience/lyric_policy.h"
#include "downloading/patience/service_patience.h"
#include "downloading/run_in_hand/song_failure.h"
#include "downloading/services.h"
#include "downloading/song_list.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct song_in_hand;
struct lyrics_in_hand;
struct cover_in_hand;

// What a run needs of the window it runs for: a pump that throws run_ended once the window is
// closed, one that never throws (for the run's own end), the status field, whose tooltip
// lists the songs that failed, and where each song's end is told.
struct run_window {
    std::function<void()> keep_alive;
    std::function<void()> handle_events;
    bound_text &status;
    std::function<void(const std::string &file_name, song_ending how, const std::string &reason)>
        song_ended;
};

// One run's working state, from its start to its end: its connections, its disk workers, the
// songs in hand and their covers, its lyrics, its list and its failures. Made when a run starts
// and gone when it ends, so nothing of a run outlives it but what it borrowed: the waits its
// hosts asked for, the music service's pace and the lyrics it gave up, which the next run keeps
// to. Its end waits for the disk workers while the window goes on.
class run_in_hand {
public:
    using clock = std::chrono::steady_clock;

    // New songs are named by the pattern. A run borrows the client given, which outlives it, or
    // has one of its own.
    run_in_hand(const services &endpoints, const std::map<std::string, std::string> &headers,
                service_patience &patience, lyric_policy &lyrics_policy, run_window window,
                name_pattern names_by, http_client *borrowed_client = nullptr);
    // Ends the transfers, then waits for the disk workers to finish what they were handed
    // (a song whose last byte is in is still named), handling the window's events meanwhile.
    ~run_in_hand();
    run_in_hand(const run_in_hand &) = delete;
    run_in_hand &operator=(const run_in_hand &) = delete;

    // One client per run, or per library of runs, so that the requests share their connections.
    http_client &session() { return client; }

    // Runs the work on a disk worker while the window goes on; rethrows what it threw. What it
    // refers to must outlive the workers.
    void on_a_disk_worker(const std::function<void()> &work);
    // The same at the run's end, when the window may be gone: waits without throwing run_ended.
    void at_end_on_a_disk_worker(const std::function<void()> &work);

    // Before anything is fetched: which songs the folder holds, by their ids, and the names
    // they hold, which no new song may take.
    void look_at_folder(const std::filesystem::path &folder);
    // Songs in hand: up to transfers_at_once whose audio is still to come, and as many more all
    // in and waiting for their tag or their naming, so that the next song's transfer need not
    // wait for a sync. Past that the disk is the slower, and new songs wait for it.
    static constexpr std::size_t most_in_hand = 2 * transfers_at_once;
    // Whether the next song may start: a place among the transfers is free, and one in hand.
    bool takes_another_song() const;
    // Takes the next song of the run in hand under the name it claims, and has a disk worker
    // look at what that name holds.
    void start_song(std::size_t at, const song_list_map &songs);
    // Takes each step of every song in hand that its transfers and its disk work allow, and lets
    // go of those that are done: how many ended. A fault of one song alone counts it failed; one
    // that every song would meet stops the run.
    std::size_t advance_songs();
    // Waits for the songs' and the lyrics' transfers, the window's events handled meanwhile.
    void drive();
    const std::deque<std::unique_ptr<song_in_hand>> &songs_in_hand() const { return in_hand; }
    // No song is left to start but those in hand.
    void songs_all_started() { lyrics_policy.songs_all_started(); }
    // Lyrics still to be asked for or written, of songs in hand or gone: the run ends after them.
    bool lyrics_pending() const { return !lyric_queue.empty(); }

    // Counts a song failed, with its reason for the user in the status field's tooltip, which
    // lists them by their place in the run, whatever order they failed in.
    void count_failed(const std::string &name, const std::string &reason, std::size_t place = 0);
    // The same for the song at that place of the run, under the name it would have had.
    void count_not_started(std::size_t at, const song_list_map &songs, const std::string &reason);
    const std::vector<song_failure> &failed() const { return failures; }

    // The list file of a playlist's, an album's or an artist's run, and its songs on disk so far.
    std::optional<run_list> list;
    // The run's list beside its songs, when the run has one. Never fails the run.
    void save_run_list(const std::filesystem::path &folder_of_list);

    // The bar drawn so far in the run, which only grows.
    double bar_drawn = 0;

    // How long the songs still wait for the music service, while a wait that was longer than
    // the status field lets pass unsaid lasts.
    std::optional<clock::duration> wait_to_show(clock::time_point now) const;

private:
    const services &endpoints;
    run_window window;
    std::unique_ptr<http_client> own_client; // none while a client is borrowed
    http_client &client;
    // Songs of this run that were not saved, in the run's order.
    std::vector<song_failure> failures;
    std::vector<std::size_t> failure_places; // beside failures
    std::vector<std::size_t> list_places;    // beside list->songs
    // This run's covers by address, each fetched once: empty for one that could not be had.
    std::map<std::string, std::unique_ptr<cover_in_hand>> covers;
    // Image hosts whose transfers failed in this run: no more covers are asked of them.
    std::set<std::string> cover_hosts_given_up;
    // The waits the hosts asked for, and the music service's pace, of this run and those before.
    service_patience &patience;
    // The earliest turn a song's request to the music service waits for, as of the last look at
    // the songs, and the end of the wait that the status field shows.
    std::optional<clock::time_point> music_turn;
    std::optional<clock::time_point> shown_wait;
    // The first refusal of a song's media address since one was last answered.
    std::optional<clock::time_point> media_refused_since;
    // What the runs make of the service's answers to lyric requests.
    lyric_policy &lyrics_policy;
    // The folder's songs by their ids, and the names the run gives out in its order, compared as
    // the folder compares them.
    std::optional<song_ids_on_disk> on_disk; // filled by a worker, so it outlives them
    song_file_names names;
    name_pattern names_by;
    std::filesystem::path folder;
    // A worker for each song in hand, so that one held up by its sync holds up no other.
    // They wake the loop when a file's work is done. After the client, whose transfers they wake.
    disk_workers disk;
    // Last: they end first, handing their last file work to the workers. The lyrics, in the
    // run's order, outlive their songs in hand.
    std::deque<std::shared_ptr<lyrics_in_hand>> lyric_queue;
    std::deque<std::unique_ptr<song_in_hand>> in_hand;

    // Once looked at: a song on disk is kept and only its missing lyrics asked for, one with
    // something else in its way fails, and a new one is fetched.
    void song_looked_at(song_in_hand &song);
    void advance_song(song_in_hand &song);
    // A song's request to the address goes now, counted, when its turn has come; when not, the
    // loop wakes for its turn.
    bool take_turn(const std::string &url, clock::time_point now);
    void advance_audio(song_in_hand &song);
    void audio_ended(song_in_hand &song);
    // After the wait of its tries so far; a try not counted leaves them as they are.
    void try_audio_again(song_in_hand &song, bool counted = true);
    // The music service asked to wait instead of answering the song's media address.
    void music_service_refused_audio(song_in_hand &song, const reply_head &head,
                                     const std::string &asked);
    // The song's lyrics join the queue; they are asked for before its audio.
    void ask_for_lyrics(song_in_hand &song);
    // A song on disk whose tag holds its lyrics and that has none beside it gets them from there,
    // asking nothing.
    void lyrics_from_tag(song_in_hand &song, const std::string &text);
    // The song's tag, once its file has what came first of its audio, unless its lyrics are in
    // transfer, for a while: with them when they are in hand, without them when they still wait
    // for a turn or trickle in.
    void give_tag_when_due(song_in_hand &song);
    // Its tag now, with its lyrics when they are in hand.
    void give_tag(song_in_hand &song);
    // At a run's early end: a song whose audio is all in but still waits for its tag, its lyrics
    // in transfer, is given its tag without them and named, as a song being named is.
    void name_songs_all_in();
    // A song that has ended leaves its lyrics the name they go beside, or none.
    static void song_left(const song_in_hand &song);
    void advance_lyrics(lyrics_in_hand &lyrics);
    void lyrics_ended(lyrics_in_hand &lyrics);
    // The music service refused the lyric request: asked again after the wait, up to a few
    // times, unless the service refuses the client itself or has answered none for long.
    void lyrics_refused(lyrics_in_hand &lyrics, const std::string &why, std::int64_t retry_after);
    // The song's lyrics alone could not be had this time: asked again after a wait of their own,
    // which holds up no other request, up to a few times.
    void lyrics_unavailable(lyrics_in_hand &lyrics);
    void give_up_lyrics(const std::string &why);
    // The song's tags with its album's cover, once the cover is in hand; the cover is asked for
    // by the first song of its album and waited for by the others.
    std::optional<song_tags> tags_with_cover(const std::string &id, const song_details &details);
    const cover_in_hand &cover_at(const std::string &address);
    // How long the loop may wait for its transfers before it looks at its songs again.
    std::chrono::milliseconds next_look() const;
    // A song on disk under that name goes into the run's list, when the run has one, at its
    // place in the run's order whatever order the songs end in.
    void list_song(const std::string &file_name, const song_details &details, std::size_t place);
    // The same as count_failed, with the full reason on stderr.
    void fail_song(const std::string &name, const std::string &reason,
                   const std::string &full_reason, std::size_t place);
    // Of the song's audio: a program's is its main track's.
    std::string audio_address(const song_in_hand &song) const;
    // Runs the work on a disk worker, pumping with the given pump until it is done.
    void wait_on_a_disk_worker(const std::function<void()> &work,
                               const std::function<void()> &pump);
    // Waits, pumping with the given pump, until every piece handed to the workers is done.
    void wait_for_disk(const std::function<void()> &pump);
};
