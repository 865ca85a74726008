/*
 * Looks up an artist and sets the run's title, folder, list and songs from the one reply, or hands
 * the failure to show_invalid_id.
 */
#include "downloading/couldmusic.h"
#include "downloading/disk/path_safe_name.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/service/artist_reply.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"

#include <utility>

void couldmusic::get_artist(const std::string &artist_id_text)
{
    const boost::json::value document = ask_music_service(artist_query(artist_id_text));

    try {
        check_known(document, "artist");
        // A reply that fails halfway leaves its songs here, not in song_list.
        song_list_map songs;
        const std::string artist = read_artist(document, songs);
        song_name.set(artist + " 的热门歌曲");
        save_path /= path_of_utf8(path_safe_name(artist));
        // The name as read: only the folder's goes through path_safe_name.
        current_run().list = run_list{artist, "artist=" + artist_id_text, {}};
        song_list = std::move(songs);
    } catch (const std::exception &failure) {
        show_invalid_id("artist " + artist_id_text, failure);
    }
}
