/*
 * Reads an artist's reply into the song list, checking the name and the list before the first song
 * is stored, so that a failure there adds nothing.
 */
#include "downloading/service/artist_reply.h"

#include "downloading/service/reply_reading.h"

#include <utility>

std::string read_artist(const boost::json::value &reply, song_list_map &into)
{
    if (!reply.is_object())
        throw reply_field_error("the artist reply is not an object");
    std::string name = text_member(member(reply, "artist"), "name");
    if (name.empty())
        throw reply_field_error("the artist has no name");
    const boost::json::array &songs = array_member(reply, "hotSongs");
    if (songs.empty())
        throw reply_field_error("the artist has no songs");
    into.reserve(into.size() + songs.size());
    for (const boost::json::value &song : songs) {
        song_details details = read_song_details(song);
        // Replaces any album artist read with the song, while the song's own artists stay as they
        // were.
        details.tags.album_artist = name;
        store_track(song, into, std::move(details));
    }
    return name;
}
