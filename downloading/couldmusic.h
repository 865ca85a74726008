#pragma once

#include "downloading/bound_text.h"
#include "downloading/disk/list_file.h"
#include "downloading/failures.h"
#include "downloading/main_window.h"
#include "downloading/net/host_waits.h"
#include "downloading/net/http_client.h"
#include "downloading/services.h"
#include "downloading/song_failure.h"
#include "downloading/song_list.h"

#include <boost/json/value.hpp>

#include <chrono>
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

// The application: all state of the window and of a run, and every operation on it. Texts are
// UTF-8; the window's toolkit is behind root.
class disk_workers;
class song_file_names;
class song_ids_on_disk;
struct song_in_hand;
struct cover_in_hand;

class couldmusic {
public:
    explicit couldmusic(main_window *tk_root, services endpoints = build_services());
    ~couldmusic();
    couldmusic(const couldmusic &) = delete;
    couldmusic &operator=(const couldmusic &) = delete;

    void process();
    void reset();
    void get_playlist(const std::string &playlist_id_text);
    void get_song_info(const std::string &song_id_text);
    // An album's tracks, or an artist's hot songs, each into a folder of its own.
    void get_album(const std::string &album_id_text);
    void get_artist(const std::string &artist_id_text);
    void download();
    void run();
    void layout();

    main_window *root;
    bound_text playlist_id;
    bound_text song_id;
    bound_text song_name;
    bound_text var;
    int index = 0;
    song_list_map song_list;
    std::filesystem::path save_path;
    std::map<std::string, std::string> headers;

private:
    services endpoints;
    // One client per run, so the run's requests share their connections.
    std::optional<http_client> client;
    bool running = false;
    // A start pressed during the run, carried out when it has ended.
    bool start_asked = false;
    bool window_shown = false;
    // What the entries held when the run began: what is typed meanwhile is not the run's to clear.
    std::string started_playlist_text;
    std::string started_song_text;
    // Songs of this run that were not saved, in the run's order.
    std::vector<song_failure> failures;
    std::vector<std::size_t> failure_places; // beside failures
    // This run's covers by address, each fetched once: empty for one that could not be had.
    std::map<std::string, std::unique_ptr<cover_in_hand>> covers;
    // Image hosts whose transfers failed in this run: no more covers are asked of them.
    std::set<std::string> cover_hosts_given_up;
    // The hosts that asked this run to wait.
    host_waits waits;
    // Lyric requests the music service refused one after another; after a few, the run asks for
    // no more lyrics.
    int lyric_refusals = 0;
    bool lyrics_given_up = false;
    // The bar drawn so far in the run, which only grows.
    double bar_drawn = 0;
    // The run's folders synced by its disk workers, at its end.
    bool folders_synced = false;
    // The list file of a playlist's, an album's or an artist's run, and its songs on disk so far.
    std::optional<run_list> list;
    std::vector<std::size_t> list_places; // beside list->songs

    // One run, from the entries' texts to its reset.
    void run_once();
    // A lookup's reply lacks what it reads: the status field says so, stderr says why.
    void show_invalid_id(const std::string &looked_up, const std::exception &failure);
    http_client &session();
    // A lookup's reply, with transient faults tried again and the service's requests to wait
    // waited out. Throws service_refusal when it refuses.
    boost::json::value ask_music_service(const std::string &query);
    // The tracks of a playlist beyond those its first reply carried, in the playlist's order.
    void complete_playlist(const std::string &playlist_id_text, const song_list_map &carried);
    // Takes the next song of the run in hand under the name it claims, and has a disk worker
    // look at what that name holds.
    void start_song(std::size_t at, std::deque<std::unique_ptr<song_in_hand>> &in_hand,
                    const song_ids_on_disk &on_disk, song_file_names &names, disk_workers &disk);
    // Once looked at: a song on disk is kept and only its missing lyrics asked for, one with
    // something else in its way fails, and a new one is fetched.
    void song_looked_at(song_in_hand &song);
    // Takes each step of the song that its transfers and its disk work allow. A fault of this
    // song alone counts it failed; one that every song would meet stops the run.
    void advance_song(song_in_hand &song, disk_workers &disk);
    void advance_audio(song_in_hand &song, disk_workers &disk);
    void audio_ended(song_in_hand &song);
    void try_audio_again(song_in_hand &song, std::chrono::milliseconds wait);
    void advance_lyrics(song_in_hand &song, disk_workers &disk);
    void lyrics_ended(song_in_hand &song);
    // The song's ID3v2.3 tag, once its album's cover is in hand; the cover is asked for by the
    // first song of its album and waited for by the others.
    std::optional<std::string> song_tag(const std::string &id, const song_details &details);
    const cover_in_hand &cover_at(const std::string &address);
    // How long the run's loop may wait for its transfers before it looks at its songs again.
    std::chrono::milliseconds
    next_look(const std::deque<std::unique_ptr<song_in_hand>> &in_hand) const;
    // The bar, the counter and the status field for the songs in hand.
    void show_progress(const std::deque<std::unique_ptr<song_in_hand>> &in_hand);
    // A song on disk under that name goes into the run's list, when the run has one, at its
    // place in the run's order whatever order the songs end in.
    void list_song(const std::string &file_name, const song_details &details, std::size_t place);
    // Runs the work on a disk worker while the window goes on; rethrows what it threw. What it
    // refers to must outlive the workers.
    void on_a_disk_worker(disk_workers &disk, const std::function<void()> &work);
    // The run's list beside its songs, when the run has one. Never fails the run.
    void save_run_list();
    // Counts a song failed, with its reason for the user in the status field's tooltip, which
    // lists them by their place in the run, whatever order they failed in.
    void count_failed(const std::string &name, const std::string &reason, std::size_t place = 0);
    // The same, with the full reason on stderr.
    void fail_song(const std::string &name, const std::string &reason,
                   const std::string &full_reason, std::size_t place);
    std::string audio_address(const std::string &id) const;
    // Keeps the window alive for that long.
    void wait_for(std::chrono::milliseconds duration);
    // Handles the window's pending events; throws run_ended when the window was closed.
    void keep_window_alive();
    bool window_closed() const;
};

// "网易云音乐" in the current working directory, as an absolute path.
std::filesystem::path base_save_folder();
