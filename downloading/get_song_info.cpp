/*
 * Looks up one song and reads it straight into song_list, setting no title, folder or list of its
 * own.
 */
#include "downloading/couldmusic.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"

void couldmusic::get_song_info(const std::string &song_id_text)
{
    const boost::json::value document = ask_music_service(song_query(song_id_text));

    try {
        check_known(document, "song");
        read_songs(document, song_id_text, song_list);
        // Thrown to the handler just below, so that an unknown id ends like a reply that cannot be
        // read.
        if (song_list.empty())
            throw reply_field_error("the music service knows no such song (no songs)");
    } catch (const std::exception &failure) {
        show_invalid_id("song " + song_id_text, failure);
    }
}
