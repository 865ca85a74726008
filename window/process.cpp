#include "downloading/couldmusic.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/run_in_hand/song_in_hand.h"
#include "downloading/wait_message.h"
#include "window/layout.h"

#include <algorithm>
#include <chrono>
#include <string>

void couldmusic::process()
{
    if (!song_list.empty()) {
        double &bar_drawn = current_run().bar_drawn;
        const std::vector<song_failure> &failures = current_run().failed();
        const auto n = static_cast<double>(song_list.size());
        const double length =
            std::max(bar_drawn, window_layout::total_length * static_cast<double>(index) / n);
        bar_drawn = length;
        root->draw_bar(length);
        var.set(library_count + std::to_string(index) + '/' + std::to_string(song_list.size()));
        // The run is done once the lyrics of its last songs are in as well.
        if (static_cast<std::size_t>(index) == song_list.size() && !current_run().lyrics_pending())
            song_name.set(failures.empty()
                              ? std::string("下载完成")
                              : "下载完成，" + std::to_string(failures.size()) + " 首失败");
    }
    root->handle_pending_events();
}

void couldmusic::show_progress()
{
    if (!song_list.empty()) {
        const auto &in_hand = current_run().songs_in_hand();
        double &bar_drawn = current_run().bar_drawn;
        // Each song in transfer adds the share of it that has come, where its length is known.
        double share = 0;
        for (const auto &song : in_hand) {
            if (!song->audio_transfer)
                continue;
            const auto [received, length] = session().transfers().progress(*song->audio_transfer);
            if (length > 0)
                share += std::min(1.0, static_cast<double>(received) / static_cast<double>(length));
        }
        root->bytes_received(session().transfers().bytes_taken());
        const double length = window_layout::total_length * (static_cast<double>(index) + share) /
                              static_cast<double>(song_list.size());
        // Only ever growing: a song tried again starts its share afresh.
        bar_drawn = std::max(bar_drawn, length);
        // Why the songs wait, while the music service holds them long; else the earliest song
        // in hand, so that the field does not flicker among those at once.
        if (const auto left = current_run().wait_to_show(std::chrono::steady_clock::now())) {
            const std::string message = wait_message(*left);
            if (song_name.get() != message)
                song_name.set(message);
        } else if (!in_hand.empty() && song_name.get() != in_hand.front()->file_name) {
            song_name.set(in_hand.front()->file_name);
        }
    }
    process();
}
