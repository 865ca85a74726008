#include "downloading/couldmusic.h"
#include "downloading/invalid_id_message.h"
#include "downloading/song_file.h"

#include <QFileInfo>

#include <iostream>

void couldmusic::run()
{
    // The event pump during a run delivers clicks and Return presses; the state serves one run.
    if (running)
        return;

    const QString playlist_text = playlist_id.get();
    const QString song_text = song_id.get();
    if (playlist_text.isEmpty() && song_text.isEmpty()) {
        song_name.set(invalid_id_message);
        return;
    }

    running = true;
    window_shown = root->isVisible();
    failed_songs = 0;
    try {
        if (!playlist_text.isEmpty())
            get_playlist(playlist_text);
        else
            get_song_info(song_text);
        if (!QFileInfo(save_path).isDir())
            make_folder(save_path);
        download();
    } catch (const run_ended &ended) {
        std::cerr << "melvoran: " << ended.what() << '\n';
    } catch (const std::exception &failure) {
        std::cerr << "melvoran: run stopped: " << failure.what() << '\n';
    } catch (...) {
        std::cerr << "melvoran: run stopped: unknown failure\n";
    }
    client.reset();
    // The names given in this run, and the creator's folder in the base folder.
    sync_folder(save_path);
    if (save_path != base_save_folder())
        sync_folder(base_save_folder());
    reset();
    running = false;
}
