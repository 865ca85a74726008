#include "downloading/couldmusic.h"
#include "downloading/invalid_id_message.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/stderr_line.h"
#include "downloading/wait_message.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

std::filesystem::path base_save_folder()
{
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    // A working directory gone from under the program: folders are made relative to it, and fail.
    return (failed ? std::filesystem::path(".") : here) / std::filesystem::path(u8"网易云音乐");
}

couldmusic::couldmusic(main_window *tk_root, services endpoints_)
    : root(tk_root)
    , var("开始")
    , save_path(base_save_folder())
    , endpoints(std::move(endpoints_))
    , patience(endpoints.music.origin(), endpoints.pace)
    , lyrics_policy(endpoints)
{
    headers.emplace("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                  "(KHTML, like Gecko) Chrome/76.0.3809.100 Safari/537.36");
    layout();
}

couldmusic::~couldmusic() = default;

run_in_hand &couldmusic::current_run()
{
    if (!this_run)
        this_run = std::make_unique<run_in_hand>(
            endpoints, headers, patience, lyrics_policy,
            run_window{
                [this] { keep_window_alive(); }, [this] { root->handle_pending_events(); },
                song_name,
                [this](const std::string &file_name, song_ending how, const std::string &reason) {
                    root->song_ended(file_name, how, reason);
                }},
            names_by, library_client.get());
    return *this_run;
}

http_client &couldmusic::session()
{
    return current_run().session();
}

bool couldmusic::window_closed() const
{
    return window_shown && !root->is_shown();
}

void couldmusic::keep_window_alive()
{
    root->handle_pending_events();
    if (window_closed())
        throw run_ended(root->closed_by() + ", run ended during song " + std::to_string(index) +
                        " of " + std::to_string(song_list.size()));
}

void couldmusic::show_invalid_id(const std::string &looked_up, const std::exception &failure)
{
    stderr_line(looked_up + " not usable: " + failure.what());
    song_name.set(invalid_id_message);
}

void couldmusic::wait_for(std::chrono::milliseconds duration)
{
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + duration;
    for (;;) {
        keep_window_alive();
        const auto left = until - clock::now();
        if (left <= clock::duration::zero())
            return;
        std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(20)));
    }
}

void couldmusic::wait_for_music_service(std::chrono::milliseconds duration)
{
    if (duration <= endpoints.shown_wait) {
        wait_for(duration);
        return;
    }
    using clock = std::chrono::steady_clock;
    const std::string shown = song_name.get();
    const auto until = clock::now() + duration;
    for (auto left = duration; left > std::chrono::milliseconds(0);
         left = std::chrono::ceil<std::chrono::milliseconds>(until - clock::now())) {
        song_name.set(wait_message(left));
        // Until the count of seconds left drops.
        wait_for(left -
                 std::chrono::floor<std::chrono::seconds>(left - std::chrono::milliseconds(1)));
    }
    song_name.set(shown);
}
