#pragma once

#include "downloading/tags/song_tags.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A whole playlist is read as its track ids, then their names in batches of song details.

// result / trackCount of a playlist reply, when present and a whole number >= 0.
std::optional<std::int64_t> read_track_count(const boost::json::value &reply);

// playlist / trackIds of a /api/v6/playlist/detail reply: every track's id in playlist order, in
// exact decimal digits. Throws reply_field_error when trackIds is missing or not an array, when an
// element is not an object with an exact integer id, and when it holds more than max_ids: far
// more than a playlist of the service holds, so such a reply lies and none of it is used.
std::vector<std::string> read_track_ids(const boost::json::value &reply,
                                        std::size_t max_ids = 100'000);

// A song of a song-detail reply: its name cut before its first "/", and its tag's details.
struct named_song {
    std::string name;
    song_details details;
};

// songs of a /api/song/detail/?ids=[...] reply: each song's id, in exact decimal digits, to its
// name and details. A song without an exact integer id or a text name is left out, to be counted
// with the tracks that failed. Throws reply_field_error when songs is missing or not an array.
std::unordered_map<std::string, named_song> read_song_names(const boost::json::value &reply);

// Path and query of the song-detail requests naming these ids (decimal digits, as read) in order,
// at most per_request ids each: "/api/song/detail/?ids=%5B1,2,3%5D". No ids, no request. Throws
// std::invalid_argument for a per_request of 0.
std::vector<std::string> song_detail_queries(const std::vector<std::string> &ids,
                                             std::size_t per_request = 500);
