/*
 * Looks up a playlist: a failure while its title, list and folder are set is shown as an invalid
 * id, one while its tracks are read goes to the caller. complete_playlist takes over when the
 * reply carries fewer tracks than it counts.
 */
#include "downloading/couldmusic.h"
#include "downloading/disk/path_safe_name.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/service/playlist_track_ids.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"

#include <utility>

void couldmusic::get_playlist(const std::string &playlist_id_text)
{
    const boost::json::value document = ask_music_service(playlist_query(playlist_id_text));

    try {
        check_known(document, "playlist");
        const std::string nickname = read_nickname(document);
        song_name.set(nickname + " 的歌单");
        current_run().list =
            run_list{read_playlist_name(document), "playlist=" + playlist_id_text, {}};
        save_path /= path_of_utf8(path_safe_name(nickname));
        make_run_folder(save_path);
    } catch (const run_ended &) {
        // run_ended is a std::exception too: without this the next handler would show a closed
        // window as an invalid id.
        throw; // the window was closed while the folder was made
    } catch (const std::exception &failure) {
        show_invalid_id("playlist " + playlist_id_text, failure);
        return;
    }

    read_tracks(document, song_list);
    // The service's first reply stops at 1,000 tracks; its count tells when there are more.
    const std::size_t carried_tracks = array_member(*field(document, "result"), "tracks").size();
    const std::optional<std::int64_t> count = read_track_count(document);
    // A count of 1,500 against 1,000 carried empties song_list into carried; without a count the
    // reply is taken as whole.
    if (count && static_cast<std::uint64_t>(*count) > carried_tracks) {
        song_list_map carried;
        std::swap(carried, song_list);
        complete_playlist(playlist_id_text, carried);
    }
}
