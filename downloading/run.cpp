#include "downloading/couldmusic.h"
#include "downloading/disk/entry_kind.h"
#include "downloading/disk/leftover_temporaries.h"
#include "downloading/disk/song_file.h"
#include "downloading/invalid_id_message.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/service/typed_id.h"
#include "downloading/stderr_line.h"
#include "downloading/stop_message.h"

void couldmusic::run()
{
    // The event pump during a run delivers clicks and Return presses. The state serves one run,
    // so such a start waits for the run in hand and then takes what the entries hold.
    if (running) {
        start_asked = true;
        return;
    }
    do {
        start_asked = false;
        run_once();
    } while (start_asked && !window_closed() &&
             (!playlist_id.get().empty() || !song_id.get().empty()));
}

void couldmusic::run_once()
{
    started_playlist_text = playlist_id.get();
    started_song_text = song_id.get();
    // The playlist entry wins; a link decides for itself what it is.
    const std::optional<typed_id> typed =
        !started_playlist_text.empty() ? read_typed_id(started_playlist_text, id_kind::playlist)
        : !started_song_text.empty()   ? read_typed_id(started_song_text, id_kind::song)
                                       : std::nullopt;
    if (!typed) {
        // Nothing asked of the service: what is typed stays, to be mended.
        song_name.set(invalid_id_message);
        return;
    }

    running = true;
    window_shown = root->is_shown();
    song_name.set_tip({});
    bool completed = false;
    try {
        if (typed->kind == id_kind::user)
            download_library(typed->id);
        else
            look_up_and_download(*typed);
        completed = true;
    } catch (const run_ended &ended) {
        stderr_line(ended.what());
    } catch (const std::exception &failure) {
        stderr_line(std::string("run stopped: ") + failure.what());
        song_name.set(stop_message(failure));
    } catch (...) {
        stderr_line("run stopped: unknown failure");
        song_name.set("下载中断：未知错误");
    }
    // A run that ended early: the names it gave, and the creator's folder in the base folder. This
    // and the run's end in reset() wait for the disk workers with the window alive.
    if (!completed)
        current_run().at_end_on_a_disk_worker([folder = save_path] { sync_run_folders(folder); });
    reset();
    running = false;
}

void couldmusic::look_up_and_download(const typed_id &typed)
{
    switch (typed.kind) {
    case id_kind::playlist:
        get_playlist(typed.id);
        break;
    case id_kind::song:
        get_song_info(typed.id);
        break;
    case id_kind::album:
        get_album(typed.id);
        break;
    case id_kind::artist:
        get_artist(typed.id);
        break;
    case id_kind::radio:
        get_radio(typed.id);
        break;
    case id_kind::program:
        get_program(typed.id);
        break;
    case id_kind::user:
        // A library is the runs of its playlists, not one run.
        throw std::logic_error("a library is looked up by its own runs");
    }
    make_run_folder(save_path);
    if (!song_list.empty())
        // A single song's lookup leaves the field empty: the song is its own title.
        root->songs_listed(song_name.get().empty() ? song_list.begin()->first : song_name.get(),
                           save_path, song_list.size());
    current_run().on_a_disk_worker([folder = save_path] { remove_leftover_temporaries(folder); });
    download();
}

void sync_run_folders(const std::filesystem::path &folder)
{
    sync_folder(folder);
    if (folder != base_save_folder())
        sync_folder(base_save_folder());
}

void couldmusic::make_run_folder(const std::filesystem::path &folder)
{
    current_run().on_a_disk_worker([&folder] {
        if (!is_folder(folder))
            make_folder(folder);
    });
}
