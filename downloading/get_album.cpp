/*
 * Looks up one album and turns the reply into the run's title, folder, list and songs; a reply it
 * cannot use goes to show_invalid_id instead.
 */
#include "downloading/couldmusic.h"
#include "downloading/disk/path_safe_name.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/service/album_reply.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"

#include <utility>

void couldmusic::get_album(const std::string &album_id_text)
{
    // Outside the try: whatever this throws goes to the caller, not to show_invalid_id.
    const boost::json::value document = ask_music_service(album_query(album_id_text));

    try {
        check_known(document, "album");
        // Read whole before anything is shown: a reply lacking a track names no folder.
        song_list_map songs;
        const album_heading album = read_album(document, songs);
        song_name.set(album.artist + " 的专辑《" + album.name + "》");
        save_path /= path_of_utf8(path_safe_name(album.artist + " - " + album.name));
        current_run().list = run_list{album.name, "album=" + album_id_text, {}};
        // Moved in last, so that song_list is untouched when a step above throws.
        song_list = std::move(songs);
    } catch (const std::exception &failure) {
        show_invalid_id("album " + album_id_text, failure);
    }
}
