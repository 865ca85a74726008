#pragma once

#include "downloading/bound_text.h"
#include "downloading/disk/list_file.h"
#include "downloading/failures.h"
#include "downloading/main_window.h"
#include "downloading/net/http_client.h"
#include "downloading/services.h"
#include "downloading/song_failure.h"
#include "downloading/song_list.h"

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The application: all state of the window and of a run, and every operation on it. Texts are
// UTF-8; the window's toolkit is behind root.
class couldmusic {
public:
    explicit couldmusic(main_window *tk_root, services endpoints = build_services());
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
    // Songs of this run that were not saved, in the order they failed.
    std::vector<song_failure> failures;
    // This run's covers by address, each fetched once: empty for one that could not be had.
    std::map<std::string, std::string> covers;
    // The music service refused a lyric request: none is asked for again in this run.
    bool lyrics_refused = false;
    // The list file of a playlist's, an album's or an artist's run, and its songs on disk so far.
    std::optional<run_list> list;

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
    // Fetches one song into save_path under the file name, its tag first and its lyrics beside it.
    // A fault of this song alone counts it failed; one that every song would meet stops the run.
    void fetch_song(const std::string &id, const std::string &file_name,
                    const song_details &details);
    // The song's ID3v2.3 tag, with its album's cover fetched first if this run has not yet.
    std::string song_tag(const std::string &id, const song_details &details);
    const std::string &cover_at(const std::string &address);
    // The lyrics beside a song file, when the service has any. Never fails the song.
    void save_lyrics(const std::string &id, const std::string &file_name);
    // A song on disk under that name goes into the run's list, when the run has one.
    void list_song(const std::string &file_name, const song_details &details);
    // The run's list beside its songs, when the run has one. Never fails the run.
    void save_run_list();
    // Counts a song failed, with its reason for the user in the status field's tooltip.
    void count_failed(const std::string &name, const std::string &reason);
    // The same, with the full reason on stderr.
    void fail_song(const std::string &name, const std::string &reason,
                   const std::string &full_reason);
    std::string audio_address(const std::string &id) const;
    // Keeps the window alive for that long.
    void wait_for(std::chrono::milliseconds duration);
    // While a request is on its way: the bar within the song in hand, then the window's events.
    void process_within_song(std::int64_t received, std::int64_t length);
    // Handles the window's pending events; throws run_ended when the window was closed.
    void keep_window_alive();
    bool window_closed() const;
};

// "网易云音乐" in the current working directory, as an absolute path.
std::filesystem::path base_save_folder();
