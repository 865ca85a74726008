#include "downloading/couldmusic.h"
#include "downloading/failures.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/run_in_hand/song_in_hand.h"

#include <string>

namespace {

const std::string refused_reason = "音乐服务暂时拒绝了请求";

} // namespace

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
        if (next == song_list.size())
            run.songs_all_started();
        try {
            index += static_cast<int>(run.advance_songs());
        } catch (const service_refusal &) {
            // The music service refuses the songs themselves: those not asked for yet would only
            // be refused in turn, and are not saved.
            for (const auto &song : run.songs_in_hand())
                if (song->audio == song_in_hand::audio_step::cover ||
                    song->audio == song_in_hand::audio_step::ready)
                    run.count_failed(song->file_name, refused_reason, song->at);
            for (; next < song_list.size(); ++next)
                run.count_not_started(next, song_list, refused_reason);
            throw;
        }

        show_progress();
        if (window_closed()) {
            // Every song has ended and only lyrics remain: the run's list of what is on disk is
            // whole all the same.
            if (next == song_list.size() && run.songs_in_hand().empty())
                run.at_end_on_a_disk_worker([this, &run] { run.save_run_list(save_path); });
            throw run_ended(root->closed_by() + ", run ended after " + std::to_string(index) +
                            " of " + std::to_string(song_list.size()) + " songs");
        }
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
