#include "downloading/couldmusic.h"
#include "downloading/run_in_hand/run_in_hand.h"

#include <string>

void couldmusic::download()
{
    index = 0;
    run_in_hand &run = current_run();
    run.look_at_folder(save_path);
    std::size_t next = 0;
    while (next < song_list.size() || !run.songs_in_hand().empty() || run.lyrics_pending()) {
        // Songs start in the run's order, as many at once as the run takes, so that every name
        // is claimed in that order.
        while (run.takes_another_song() && next < song_list.size())
            run.start_song(next++, song_list);
        index += static_cast<int>(run.advance_songs());

        show_progress();
        if (window_closed())
            throw run_ended("window closed, run ended after " + std::to_string(index) + " of " +
                            std::to_string(song_list.size()) + " songs");
        run.drive();
    }
    // Every track of the playlist failed before it could be fetched.
    if (song_list.empty() && !run.failed().empty())
        song_name.set("下载完成，" + std::to_string(run.failed().size()) + " 首失败");

    // The run's list, and the names given in this run with the creator's folder made durable.
    run.on_a_disk_worker([this, &run] {
        run.save_run_list(save_path);
        sync_run_folders(save_path);
    });
}
