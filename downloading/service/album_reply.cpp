/*
 * Turns one album reply into an album_heading and a set of stored tracks. read_album settles the
 * heading, the track array and the cover first, so a reply without a name, an artist or tracks
 * throws before the map is touched. Then each track passes through read_song_details, has its gaps
 * filled from the album and goes to store_track, which may still throw and leave the earlier
 * tracks stored.
 */
#include "downloading/service/album_reply.h"

#include "downloading/service/reply_reading.h"
#include "downloading/tags/cover_address.h"

#include <optional>
#include <string_view>
#include <utility>

namespace {

// album / artist / name, or the first name of album / artists: the older replies carry only
// the list.
std::string read_album_artist(const boost::json::value &album)
{
    const boost::json::value *artist = field(album, "artist");
    if (std::optional<std::string> name =
            artist ? nonempty_text(field(*artist, "name")) : std::nullopt)
        return *name;
    // Reached when "artist" is absent, is no object, or has an empty or non-text name. Only the
    // first entry of the list is tried.
    const boost::json::value *artists = field(album, "artists");
    const boost::json::array *list = artists ? artists->if_array() : nullptr;
    // The emptiness test has to come first, since front() on an empty array is undefined.
    if (list && !list->empty()) {
        if (std::optional<std::string> name = nonempty_text(field(list->front(), "name")))
            return *name;
    }
    throw reply_field_error("the album names no artist");
}

const boost::json::array &read_album_tracks(const boost::json::value &reply,
                                            const boost::json::value &album)
{
    const boost::json::value *songs = field(reply, "songs");
    const boost::json::array *top = songs ? songs->if_array() : nullptr;
    if (top && !top->empty())
        return *top;
    // An empty or non-array top-level "songs" falls through to here rather than failing;
    // array_member throws when the album has no such array either.
    const boost::json::array &inner = array_member(album, "songs");
    if (inner.empty())
        throw reply_field_error("the album has no songs");
    return inner;
}

// The album's picture, as a track's own would be read: picUrl, else blurPicUrl.
std::optional<std::string> album_cover(const boost::json::value &album)
{
    for (const std::string_view name : {"picUrl", "blurPicUrl"}) {
        // An address that cover_address turns down counts as missing, so the next field still gets
        // its turn.
        if (const std::optional<std::string> url = nonempty_text(field(album, name)))
            if (std::optional<std::string> address = cover_address(*url))
                return address;
    }
    return std::nullopt;
}

} // namespace

album_heading read_album(const boost::json::value &reply, song_list_map &into)
{
    if (!reply.is_object())
        throw reply_field_error("the album reply is not an object");
    const boost::json::value &album = member(reply, "album");
    // Braced initialisers run left to right, so a missing name is reported before a missing
    // artist. text_member accepts an empty string, hence the separate test below.
    album_heading heading{text_member(album, "name"), read_album_artist(album)};
    if (heading.name.empty())
        throw reply_field_error("the album has no name");
    const boost::json::array &tracks = read_album_tracks(reply, album);
    const std::optional<std::string> cover = album_cover(album);
    into.reserve(into.size() + tracks.size());
    for (const boost::json::value &track : tracks) {
        song_details details = read_song_details(track);
        song_tags &tags = details.tags;
        // A track's own album may be a stub, its artist empty.
        if (!tags.album)
            tags.album = heading.name;
        if (tags.artists.empty())
            tags.artists = {heading.artist};
        // Set for every track, unlike the fields around it, so the whole album shares one album
        // artist even when its tracks name different ones.
        tags.album_artist = heading.artist;
        if (!details.cover_address)
            details.cover_address = cover;
        store_track(track, into, std::move(details));
    }
    return heading;
}
