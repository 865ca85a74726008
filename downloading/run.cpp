#include "downloading/couldmusic.h"
#include "downloading/invalid_id_message.h"
#include "downloading/song_file.h"
#include "downloading/stop_message.h"
#include "downloading/typed_id.h"

#include <QFileInfo>

#include <iostream>

void couldmusic::run()
{
    // The event pump during a run delivers clicks and Return presses; the state serves one run.
    if (running)
        return;

    const QString playlist_text = playlist_id.get();
    const QString song_text = song_id.get();
    // The playlist entry wins; a link decides for itself what it is.
    const std::optional<typed_id> typed =
        !playlist_text.isEmpty() ? read_typed_id(playlist_text, id_kind::playlist)
        : !song_text.isEmpty()   ? read_typed_id(song_text, id_kind::song)
                                 : std::nullopt;
    if (!typed) {
        // Nothing asked of the service: what is typed stays, to be mended.
        song_name.set(invalid_id_message);
        return;
    }

    running = true;
    window_shown = root->isVisible();
    failed_songs = 0;
    try {
        if (typed->kind == id_kind::playlist)
            get_playlist(typed->id);
        else
            get_song_info(typed->id);
        if (!QFileInfo(save_path).isDir())
            make_folder(save_path);
        download();
    } catch (const run_ended &ended) {
        std::cerr << "melvoran: " << ended.what() << '\n';
    } catch (const std::exception &failure) {
        std::cerr << "melvoran: run stopped: " << failure.what() << '\n';
        song_name.set(stop_message(failure));
    } catch (...) {
        std::cerr << "melvoran: run stopped: unknown failure\n";
        song_name.set(QStringLiteral("下载中断：未知错误"));
    }
    client.reset();
    // The names given in this run, and the creator's folder in the base folder.
    sync_folder(save_path);
    if (save_path != base_save_folder())
        sync_folder(base_save_folder());
    reset();
    running = false;
}
