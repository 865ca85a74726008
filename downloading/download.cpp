#include "downloading/couldmusic.h"
#include "downloading/disk/disk_workers.h"
#include "downloading/disk/entry_kind.h"
#include "downloading/disk/song_file_names.h"
#include "downloading/disk/song_ids_on_disk.h"
#include "downloading/disk/song_on_disk.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/disk/worker_outcome.h"
#include "downloading/run_order.h"
#include "downloading/service/service_query.h"
#include "downloading/song_download.h"
#include "downloading/song_in_hand.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/lyric_file_name.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

std::string couldmusic::audio_address(const std::string &id) const
{
    // Without a resolver of the user's choice, the music service's own address, which redirects
    // to the audio on its CDN.
    if (endpoints.resolver.host.empty())
        return endpoints.music.origin() + media_query(id);
    return endpoints.resolver.origin() + resolver_query(id);
}

void couldmusic::count_failed(const std::string &name, const std::string &reason, std::size_t place)
{
    insert_in_run_order(failures, failure_places, place, song_failure{name, reason});
    song_name.set_tip(failure_tip(failures));
}

void couldmusic::fail_song(const std::string &name, const std::string &reason,
                           const std::string &full_reason, std::size_t place)
{
    count_failed(name, reason, place);
    stderr_line(name + " not saved: " + full_reason);
}

void couldmusic::list_song(const std::string &file_name, const song_details &details,
                           std::size_t place)
{
    if (!list)
        return;
    insert_in_run_order(list->songs, list_places, place, listed_song_of(file_name, details));
}

void couldmusic::start_song(std::size_t at, std::deque<std::unique_ptr<song_in_hand>> &in_hand,
                            const song_ids_on_disk &on_disk, song_file_names &names,
                            disk_workers &disk)
{
    const auto &[key, id] = *(song_list.begin() + static_cast<std::ptrdiff_t>(at));
    const song_details &details = song_list.details_at(at);
    // A song found by its id keeps its file under whatever name; a new one claims a free name,
    // in the run's order, or finds a file without an id under it, which counts as the song.
    const std::string *found = on_disk.file_of(id);
    const std::string file_name = found ? *found : names.claim(key);

    auto song = std::make_unique<song_in_hand>(session().transfers(), at, id, file_name, details);
    // What the name holds is asked of a worker, so that even a lookup on a slow share keeps
    // the window waiting for nothing.
    song->looked = post_for_outcome(
        disk, [known = found != nullptr, path = save_path / path_of_utf8(file_name),
               lyrics = save_path / path_of_utf8(lyric_file_name(file_name))] {
            return look_at_song(path, lyrics, known);
        });
    in_hand.push_back(std::move(song));
}

void couldmusic::song_looked_at(song_in_hand &song)
{
    const song_on_disk &found = song.looked->get();
    switch (found.song) {
    case entry_kind::file:
        // Kept as it is, and not fetched: a second run of a playlist costs no transfer but the
        // lyrics an earlier run could not have.
        list_song(song.file_name, song.details, song.at);
        song.audio = song_in_hand::audio_step::over;
        song.saved = true;
        if (!found.has_lyrics)
            song.lyric = song_in_hand::lyric_step::ready;
        break;
    case entry_kind::in_the_way:
        fail_song(song.file_name, "已有同名的文件夹或链接",
                  "something that is not a file is in the way at " +
                      utf8_of_path(save_path / path_of_utf8(song.file_name)),
                  song.at);
        song.audio = song_in_hand::audio_step::over;
        break;
    case entry_kind::none:
        song.audio = song_in_hand::audio_step::cover;
        song.lyric = song_in_hand::lyric_step::ready;
        break;
    }
}

void couldmusic::advance_song(song_in_hand &song, disk_workers &disk)
{
    if (song.audio == song_in_hand::audio_step::looking) {
        if (!song.looked->done)
            return;
        song_looked_at(song);
    }
    advance_audio(song, disk);
    advance_lyrics(song, disk);
}

std::chrono::milliseconds
couldmusic::next_look(const std::deque<std::unique_ptr<song_in_hand>> &in_hand) const
{
    // The window's events are handled at least every 50 ms, whatever the transfers do: a wait
    // of at most this leaves room for the loop's own work.
    using std::chrono::milliseconds;
    constexpr milliseconds most{40};
    const auto now = std::chrono::steady_clock::now();
    auto until = now + most;
    for (const auto &song : in_hand) {
        // A try that is due waits only for its host, whose wait is below.
        if (song->audio == song_in_hand::audio_step::ready && song->retry_at > now)
            until = std::min(until, song->retry_at);
    }
    if (const auto wait_end = waits.next_end(now))
        until = std::min(until, *wait_end);
    return std::chrono::ceil<milliseconds>(until - now);
}

void couldmusic::download()
{
    index = 0;
    bar_drawn = 0;
    transfer_set &transfers = session().transfers();
    std::optional<song_ids_on_disk> on_disk; // filled by a worker, so it outlives them
    // A worker for each song in transfer, so that one held up by its sync holds up no other.
    // They wake the loop when a file's work is done, and end after the songs in hand, which
    // hand their last work to them as they go.
    disk_workers disk(transfers_at_once, [&transfers] { transfers.wake(); });

    // Before anything is fetched: which songs the folder holds, and the names they hold.
    on_a_disk_worker(disk, [&] { on_disk.emplace(save_path); });
    song_file_names names;
    for (const std::string &taken : on_disk->files())
        names.mark_taken(taken);
    std::deque<std::unique_ptr<song_in_hand>> in_hand;
    std::size_t next = 0;
    while (next < song_list.size() || !in_hand.empty()) {
        // Songs start in the run's order, as many at once as the run takes, so that every name
        // is claimed in that order.
        while (in_hand.size() < transfers_at_once && next < song_list.size())
            start_song(next++, in_hand, *on_disk, names, disk);
        for (const auto &song : in_hand)
            advance_song(*song, disk);
        const auto before = in_hand.size();
        std::erase_if(in_hand,
                      [](const std::unique_ptr<song_in_hand> &song) { return song->done(); });
        index += static_cast<int>(before - in_hand.size());

        show_progress(in_hand);
        if (window_closed())
            throw run_ended("window closed, run ended after " + std::to_string(index) + " of " +
                            std::to_string(song_list.size()) + " songs");
        if (!in_hand.empty())
            transfers.drive(next_look(in_hand));
    }
    // Every track of the playlist failed before it could be fetched.
    if (song_list.empty() && !failures.empty())
        song_name.set("下载完成，" + std::to_string(failures.size()) + " 首失败");

    // The run's list, and the names given in this run with the creator's folder made durable.
    on_a_disk_worker(disk, [this] {
        save_run_list();
        sync_folder(save_path);
        if (save_path != base_save_folder())
            sync_folder(base_save_folder());
    });
    folders_synced = true;
}

void couldmusic::on_a_disk_worker(disk_workers &disk, const std::function<void()> &work)
{
    const auto ended = post_for_outcome(disk, work);
    while (!ended->done) {
        keep_window_alive();
        session().transfers().drive(std::chrono::milliseconds(40));
    }
    ended->get();
}

void couldmusic::save_run_list()
{
    if (!list)
        return;
    try {
        save_list(save_path, *list);
    } catch (const disk_error &failure) {
        // The songs are there all the same.
        stderr_line("no list of the run: " + std::string(failure.what()));
    }
}
