#pragma once

#include <boost/json/value.hpp>

#include <string>
#include <vector>

// A playlist of a listener's library, as /api/user/playlist lists it.
struct library_playlist {
    std::string id; // exact decimal digits
    std::string name;
};

// One page of /api/user/playlist: the playlists the listener made and those they collected, in
// the service's order but their liked songs (specialType 5) first, and whether more follow.
// reply_field_error when it holds no array of playlists; a playlist without an integer id is
// left out, one without a name is named by its id.
struct library_page {
    std::vector<library_playlist> playlists;
    bool more = false;
};
library_page read_library_page(const boost::json::value &reply);
