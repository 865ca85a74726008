#pragma once

#include "downloading/bound_text.h"
#include "downloading/disk/name_pattern.h"
#include "downloading/main_window.h"
#include "downloading/net/http_client.h"
#include "downloading/patience/lyric_policy.h"
#include "downloading/patience/service_patience.h"
#include "downloading/services.h"
#include "downloading/song_list.h"

#include <boost/json/value.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

// The application: the window's texts, the song list and the save folder, and every operation on
// them; what one run works with besides is a run_in_hand of its own, which borrows the services'
// patience, kept for the program's life. Texts are UTF-8; the window's toolkit is behind root.
class run_in_hand;
struct typed_id;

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
    // A radio's programs oldest first, or one program, into the radio's folder.
    void get_radio(const std::string &radio_id_text);
    void get_program(const std::string &program_id_text);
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
    // How new songs are named: the window's names unless the command line says otherwise.
    name_pattern names_by = parse_name_pattern(default_name_pattern);

private:
    services endpoints;
    // What the hosts asked of every run so far, and the lyrics they gave up: the next run, of the
    // window or of the command line, waits and asks as the last one left them.
    service_patience patience;
    lyric_policy lyrics_policy;
    bool running = false;
    // A start pressed during the run, carried out when it has ended.
    bool start_asked = false;
    bool window_shown = false;
    // What the entries held when the run began: what is typed meanwhile is not the run's to clear.
    std::string started_playlist_text;
    std::string started_song_text;
    // The run in hand, made by its first step and ended by reset(); none between runs.
    std::unique_ptr<run_in_hand> this_run;

    // One run, from the entries' texts to its reset.
    void run_once();
    // The lookup, the folder and the download of one run, which may throw what stops it.
    void look_up_and_download(const typed_id &typed);
    // A listener's library: the run of each of its playlists, one after another, each failing
    // alone when it cannot be had.
    void download_library(const std::string &user_id_text);
    // The end of the run in hand, the entries left as they are: so the next playlist starts.
    void end_run_in_hand();
    // "k/n 个歌单 " before the button's count while a library's playlist k runs.
    std::string library_count;
    // The library's client, which its playlists' runs borrow, so that its connections and the
    // service's cookies go from one playlist to the next.
    std::unique_ptr<http_client> library_client;
    // A lookup's reply lacks what it reads: the status field says so, stderr says why.
    void show_invalid_id(const std::string &looked_up, const std::exception &failure);
    run_in_hand &current_run();
    http_client &session();
    // A lookup's reply, with transient faults tried again and the service's requests to wait
    // waited out. Throws service_refusal when it refuses.
    boost::json::value ask_music_service(const std::string &query);
    // The tracks of a playlist beyond those its first reply carried, in the playlist's order.
    void complete_playlist(const std::string &playlist_id_text, const song_list_map &carried);
    // The bar, the counter and the status field for the songs in hand.
    void show_progress();
    // Makes the folder unless it is there, on a disk worker.
    void make_run_folder(const std::filesystem::path &folder);
    // Keeps the window alive for that long.
    void wait_for(std::chrono::milliseconds duration);
    // The same for a wait on the music service, which the status field shows when it is long.
    void wait_for_music_service(std::chrono::milliseconds duration);
    // Handles the window's pending events; throws run_ended when the window was closed.
    void keep_window_alive();
    bool window_closed() const;
};

// "网易云音乐" in the current working directory, as an absolute path.
std::filesystem::path base_save_folder();

// Makes the names given in a run's folder durable, and the folder's own name in the base folder.
void sync_run_folders(const std::filesystem::path &folder);
