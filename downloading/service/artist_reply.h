#pragma once

#include "downloading/song_list.h"

#include <boost/json/value.hpp>

#include <string>

// The artist of a reply to /api/artist/<id>: its name (artist / name), returned, and its
// "hotSongs", the songs its page shows first, stored in the reply's order with the artist as
// their album artist. reply_field_error when the name or the songs are missing, or a song lacks
// its name or exact integer id.
std::string read_artist(const boost::json::value &reply, song_list_map &into);
