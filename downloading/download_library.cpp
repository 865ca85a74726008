#include "downloading/couldmusic.h"
#include "downloading/invalid_id_message.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/run_in_hand/song_failure.h"
#include "downloading/service/library_reply.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"
#include "downloading/service/typed_id.h"

#include <unordered_set>
#include <vector>

namespace {

const std::string not_had_reason = "无法获取歌单（不存在或未公开）";
const std::string empty_reason = "歌单中没有歌曲";

// The library's last status: how many playlists and songs failed, each left out at 0.
std::string library_status(std::size_t playlists_failed, std::size_t songs_failed)
{
    std::string status = "下载完成";
    if (playlists_failed > 0)
        status += "，" + std::to_string(playlists_failed) + " 个歌单失败";
    if (songs_failed > 0)
        status += "，" + std::to_string(songs_failed) + " 首失败";
    return status;
}

} // namespace

void couldmusic::download_library(const std::string &user_id_text)
{
    // Ended by reset(), after the last run that borrows it.
    library_client =
        std::make_unique<http_client>(headers, endpoints.ca_file, endpoints.connect_timeout,
                                      endpoints.stall_timeout, endpoints.max_lookup_size);
    std::vector<library_playlist> playlists;
    std::unordered_set<std::string> listed;
    // Page after page while the service says more follow; an empty page ends the list whatever
    // it says, so that no reply asks on and on.
    for (bool more = true; more;) {
        const boost::json::value reply = ask_music_service(
            library_query(user_id_text, static_cast<std::int64_t>(playlists.size())));
        try {
            check_known(reply, "user");
            library_page page = read_library_page(reply);
            more = page.more && !page.playlists.empty();
            for (library_playlist &playlist : page.playlists)
                if (listed.insert(playlist.id).second)
                    playlists.push_back(std::move(playlist));
        } catch (const std::exception &failure) {
            show_invalid_id("user " + user_id_text, failure);
            return;
        }
    }

    std::vector<song_failure> failures;
    std::size_t playlists_failed = 0;
    std::size_t songs_failed = 0;
    const std::string of =
        std::string("/").append(std::to_string(playlists.size())).append(" 个歌单 ");
    for (std::size_t k = 0; k < playlists.size(); ++k) {
        const library_playlist &playlist = playlists[k];
        library_count = std::to_string(k + 1) + of;
        // Its songs' count follows once they are known.
        var.set(library_count.substr(0, library_count.size() - 1));
        root->library_playlist_starting(k + 1, playlists.size(), playlist.name);
        song_name.set({});
        look_up_and_download(typed_id{id_kind::playlist, playlist.id});

        const std::vector<song_failure> &failed = current_run().failed();
        std::string ended = song_name.get();
        if (ended == invalid_id_message || (song_list.empty() && failed.empty())) {
            // Its own trouble: the next playlist may well be had.
            ended = ended == invalid_id_message ? not_had_reason : empty_reason;
            ++playlists_failed;
            failures.push_back({"歌单 " + playlist.name, ended});
        } else {
            songs_failed += failed.size();
            failures.insert(failures.end(), failed.begin(), failed.end());
        }
        root->library_playlist_ended(ended);
        end_run_in_hand();
    }
    library_count.clear();
    song_name.set(library_status(playlists_failed, songs_failed));
    song_name.set_tip(failure_tip(failures));
}
