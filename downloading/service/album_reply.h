#pragma once

#include "downloading/song_list.h"

#include <boost/json/value.hpp>

#include <string>

// What an album's reply says of the album itself.
struct album_heading {
    std::string name;
    std::string artist;
};

// The album of a reply to /api/album/<id>, in either shape the service has sent: its tracks are
// the top-level "songs" when that is a non-empty array, else album / songs, stored in the
// reply's order. A track's tag takes the album's name, artist and cover where its own lack
// them, and the album's artist as its album artist. reply_field_error when the album's name,
// its artist or its tracks are missing, or a track lacks its name or exact integer id.
album_heading read_album(const boost::json::value &reply, song_list_map &into);
