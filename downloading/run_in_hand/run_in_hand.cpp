#include "downloading/run_in_hand/run_in_hand.h"

#include "downloading/disk/entry_kind.h"
#include "downloading/disk/folder_case.h"
#include "downloading/disk/song_on_disk.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/disk/worker_outcome.h"
#include "downloading/net/transfer_set.h"
#include "downloading/run_in_hand/run_order.h"
#include "downloading/run_in_hand/song_in_hand.h"
#include "downloading/service/service_query.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/lyric_file_name.h"
#include "downloading/tags/song_id_frame.h"

#include <algorithm>
#include <utility>

run_in_hand::run_in_hand(const services &endpoints_,
                         const std::map<std::string, std::string> &headers,
                         service_patience &patience_, lyric_policy &lyrics_policy_,
                         run_window window_, name_pattern names_by_, http_client *borrowed_client)
    : endpoints(endpoints_)
    , window(std::move(window_))
    , own_client(borrowed_client ? nullptr
                                 : std::make_unique<http_client>(
                                       headers, endpoints.ca_file, endpoints.connect_timeout,
                                       endpoints.stall_timeout, endpoints.max_lookup_size))
    , client(borrowed_client ? *borrowed_client : *own_client)
    , patience(patience_)
    , lyrics_policy(lyrics_policy_)
    , names_by(std::move(names_by_))
    , disk(most_in_hand, [this] { client.transfers().wake(); })
{
    lyrics_policy.run_starts(clock::now());
}

run_in_hand::~run_in_hand()
{
    // Each song cancels its transfers and hands the closing of its file to the workers; a song
    // being named is named still, and so are a song all in and lyrics being written.
    name_songs_all_in();
    in_hand.clear();
    lyric_queue.clear();
    // A borrowed client lives on: no cover may still come into this run's replies.
    for (const auto &[address, cover] : covers)
        if (cover->reply.transfer)
            client.transfers().cancel(*cover->reply.transfer);
    covers.clear();
    try {
        wait_for_disk(window.handle_events);
    } catch (...) {
        // The workers' own end below still waits for them; nothing may leave a destructor.
    }
}

void run_in_hand::wait_for_disk(const std::function<void()> &pump)
{
    while (!disk.idle()) {
        pump();
        client.transfers().drive(std::chrono::milliseconds(20));
    }
}

void run_in_hand::on_a_disk_worker(const std::function<void()> &work)
{
    wait_on_a_disk_worker(work, window.keep_alive);
}

void run_in_hand::at_end_on_a_disk_worker(const std::function<void()> &work)
{
    wait_on_a_disk_worker(work, window.handle_events);
}

void run_in_hand::wait_on_a_disk_worker(const std::function<void()> &work,
                                        const std::function<void()> &pump)
{
    const auto ended = post_for_outcome(disk, work);
    while (!ended->done) {
        pump();
        client.transfers().drive(std::chrono::milliseconds(40));
    }
    ended->get();
}

void run_in_hand::look_at_folder(const std::filesystem::path &folder_)
{
    folder = folder_;
    bool case_blind = file_names_case_blind;
    on_a_disk_worker([this, &case_blind] {
        on_disk.emplace(folder);
        case_blind = folder_is_case_blind(folder);
    });
    names = song_file_names(case_blind);
    for (const std::string &taken : on_disk->files())
        names.mark_taken(taken);
}

std::string run_in_hand::audio_address(const song_in_hand &song) const
{
    const std::string &id = song.details.audio_id ? *song.details.audio_id : song.id;
    // Without a resolver of the user's choice, the music service's own address, which redirects
    // to the audio on its CDN.
    if (endpoints.resolver.host.empty())
        return endpoints.music.origin() + media_query(id);
    return endpoints.resolver.origin() + resolver_query(id);
}

void run_in_hand::count_failed(const std::string &name, const std::string &reason,
                               std::size_t place)
{
    insert_in_run_order(failures, failure_places, place, song_failure{name, reason});
    window.status.set_tip(failure_tip(failures));
    window.song_ended(name, song_ending::failed, reason);
}

void run_in_hand::count_not_started(std::size_t at, const song_list_map &songs,
                                    const std::string &reason)
{
    const auto &[key, id] = *(songs.begin() + static_cast<std::ptrdiff_t>(at));
    const std::string *found = on_disk->file_of(id);
    // Claimed as it would have been, though the run ends.
    count_failed(
        found ? *found
              : names.claim(song_name_by(names_by, key, id_of_key(id), songs.details_at(at).tags)),
        reason, at);
}

void run_in_hand::fail_song(const std::string &name, const std::string &reason,
                            const std::string &full_reason, std::size_t place)
{
    count_failed(name, reason, place);
    stderr_line(name + " not saved: " + full_reason);
}

void run_in_hand::list_song(const std::string &file_name, const song_details &details,
                            std::size_t place)
{
    if (!list)
        return;
    insert_in_run_order(list->songs, list_places, place, listed_song_of(file_name, details));
}

void run_in_hand::save_run_list(const std::filesystem::path &folder_of_list)
{
    if (!list)
        return;
    try {
        save_list(folder_of_list, *list);
    } catch (const disk_error &failure) {
        // The songs are there all the same.
        stderr_line("no list of the run: " + std::string(failure.what()));
    }
}

bool run_in_hand::takes_another_song() const
{
    const auto coming = std::count_if(in_hand.begin(), in_hand.end(),
                                      [](const auto &song) { return !song->audio_in(); });
    return static_cast<std::size_t>(coming) < transfers_at_once && in_hand.size() < most_in_hand;
}

void run_in_hand::start_song(std::size_t at, const song_list_map &songs)
{
    const auto &[key, id] = *(songs.begin() + static_cast<std::ptrdiff_t>(at));
    const song_details &details = songs.details_at(at);
    // A song found by its id keeps its file under whatever name; a new one claims a free name,
    // in the run's order, or finds a file without an id under it, which counts as the song.
    const std::string *found = on_disk->file_of(id);
    std::string name = song_name_by(names_by, key, id_of_key(id), details.tags);
    const std::string file_name = found ? *found : names.claim(name);

    auto song = std::make_unique<song_in_hand>(client.transfers(), at, std::move(name), id,
                                               file_name, details);
    // What the name holds is asked of a worker, so that even a lookup on a slow share keeps
    // the window waiting for nothing.
    song->looked = post_for_outcome(
        disk, [known = found != nullptr, in_tag = found && on_disk->has_lyrics_in_tag(*found),
               path = folder / path_of_utf8(file_name),
               lyrics = folder / path_of_utf8(lyric_file_name(file_name))] {
            return look_at_song(path, lyrics, known, in_tag);
        });
    in_hand.push_back(std::move(song));
}

void run_in_hand::song_looked_at(song_in_hand &song)
{
    const song_on_disk &found = song.looked->get();
    switch (found.song) {
    case entry_kind::file:
        // Kept as it is, and not fetched: a second run of a playlist costs no transfer but the
        // lyrics an earlier run could not have.
        list_song(song.file_name, song.details, song.at);
        song.audio = song_in_hand::audio_step::over;
        song.saved = true;
        song.kept = true;
        // Its tag may hold the lyrics, which go beside it as they came, or the service's word
        // that it has none.
        if (found.tag_lyrics && !found.tag_lyrics->empty())
            lyrics_from_tag(song, *found.tag_lyrics);
        else if (!found.has_lyrics && !on_disk->has_lyrics_in_tag(song.file_name))
            ask_for_lyrics(song);
        break;
    case entry_kind::in_the_way:
        fail_song(song.file_name, "已有同名的文件夹或链接",
                  "something that is not a file is in the way at " +
                      utf8_of_path(folder / path_of_utf8(song.file_name)),
                  song.at);
        song.audio = song_in_hand::audio_step::over;
        break;
    case entry_kind::none:
        // Its lyrics first, so that they may be in hand for its tag.
        ask_for_lyrics(song);
        song.audio = song_in_hand::audio_step::cover;
        break;
    }
}

void run_in_hand::advance_song(song_in_hand &song)
{
    if (song.audio == song_in_hand::audio_step::looking) {
        if (!song.looked->done)
            return;
        song_looked_at(song);
    }
    advance_audio(song);
    if (song.done())
        song_left(song);
}

std::size_t run_in_hand::advance_songs()
{
    music_turn.reset();
    // The lyrics first, in the run's order: a song's lyric request goes out before its audio's.
    for (const auto &lyrics : lyric_queue)
        advance_lyrics(*lyrics);
    for (const auto &song : in_hand)
        advance_song(*song);
    // Lyrics whose song has just ended without a name go with it.
    for (const auto &lyrics : lyric_queue)
        if (lyrics->song_over)
            advance_lyrics(*lyrics);
    std::erase_if(lyric_queue, [this](const std::shared_ptr<lyrics_in_hand> &lyrics) {
        if (lyrics->now != lyrics_in_hand::step::over)
            return false;
        lyrics_policy.lyrics_over(lyrics->at);
        return true;
    });
    const auto before = in_hand.size();
    std::erase_if(in_hand, [this](const std::unique_ptr<song_in_hand> &song) {
        if (!song->done())
            return false;
        // A failed one was told when it failed.
        if (song->saved)
            window.song_ended(song->file_name, song->kept ? song_ending::kept : song_ending::saved,
                              {});
        return true;
    });

    // A wait long enough to be shown is shown until it ends, though its last seconds alone
    // would not be.
    const auto now = clock::now();
    if (music_turn &&
        (*music_turn - now > endpoints.shown_wait || (shown_wait && now < *shown_wait)))
        shown_wait = music_turn;
    else
        shown_wait.reset();
    return before - in_hand.size();
}

bool run_in_hand::take_turn(const std::string &url, clock::time_point now)
{
    const clock::time_point turn = patience.turn_of(url, now);
    if (turn <= now) {
        patience.sending(url, now);
        return true;
    }
    if (patience.on_music_service(url))
        music_turn = std::min(music_turn.value_or(turn), turn);
    return false;
}

std::optional<run_in_hand::clock::duration> run_in_hand::wait_to_show(clock::time_point now) const
{
    if (!shown_wait || *shown_wait <= now)
        return std::nullopt;
    return *shown_wait - now;
}

std::chrono::milliseconds run_in_hand::next_look() const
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
    // Lyrics asked again after a wait of their own.
    for (const auto &lyrics : lyric_queue)
        if (lyrics->now == lyrics_in_hand::step::queued && lyrics->retry_at > now)
            until = std::min(until, lyrics->retry_at);
    if (const auto wait_end = patience.next_wait_end(now))
        until = std::min(until, *wait_end);
    // The next token of the music service's pace, for a song that waits for one.
    if (music_turn && *music_turn > now)
        until = std::min(until, *music_turn);
    return std::chrono::ceil<milliseconds>(until - now);
}

void run_in_hand::drive()
{
    if (!in_hand.empty() || !lyric_queue.empty())
        client.transfers().drive(next_look());
}
