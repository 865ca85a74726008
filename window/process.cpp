#include "downloading/couldmusic.h"
#include "window/layout.h"

#include <algorithm>
#include <string>

void couldmusic::process()
{
    if (!song_list.empty()) {
        const auto n = static_cast<double>(song_list.size());
        const double length = window_layout::total_length * index / n;
        root->draw_bar(length);
        var.set(std::to_string(index) + '/' + std::to_string(song_list.size()));
        if (length == window_layout::total_length)
            song_name.set(failures.empty()
                              ? std::string("下载完成")
                              : "下载完成，" + std::to_string(failures.size()) + " 首失败");
    }
    root->handle_pending_events();
}

void couldmusic::process_within_song(std::int64_t received, std::int64_t length)
{
    // Only a known length tells how far the song has come; the counter waits for its end.
    if (!song_list.empty() && length > 0 && index > 0) {
        const double part =
            std::min(1.0, static_cast<double>(received) / static_cast<double>(length));
        root->draw_bar(window_layout::total_length * (index - 1 + part) /
                       static_cast<double>(song_list.size()));
    }
    keep_window_alive();
}
