#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>

// A song's lyrics as the service keeps them: LRC text, time-stamped line by line.
struct song_lyrics {
    std::string original;
    std::string translation; // empty when the service has none
};

// Path and query of the request for a song's lyrics and their translation.
std::string lyric_query(const std::string &song_id);

// The lyrics of a lyric reply (lrc.lyric, tlyric.lyric). std::nullopt when the song has none:
// "nolyric" or "uncollected" set, or no original text; a reply that cannot be read is treated
// as none, since lyrics never decide whether a song is saved.
std::optional<song_lyrics> read_lyrics(const boost::json::value &reply);
