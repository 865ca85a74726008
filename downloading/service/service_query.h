#pragma once

#include <cstdint>
#include <string>

// The typed ID as it goes into a query: as typed, except what an address cannot carry (spaces,
// controls, "#", non-ASCII), which is percent-encoded as UTF-8.
std::string query_text(const std::string &typed);

// Path and query of the requests of a run, after the service's origin.
std::string playlist_query(const std::string &playlist_id);
std::string song_query(const std::string &song_id);
std::string resolver_query(const std::string &song_id);
// The music service's own address of a song's audio, used when no resolver is chosen.
std::string media_query(const std::string &song_id);
std::string album_query(const std::string &album_id);
std::string artist_query(const std::string &artist_id);
// A page of a radio's programs, oldest first, as many as the service gives a page.
inline constexpr int radio_page_size = 500;
std::string radio_programs_query(const std::string &radio_id, std::int64_t offset);
std::string radio_query(const std::string &radio_id);
std::string program_query(const std::string &program_id);
// A page of the playlists a listener made and collected.
inline constexpr int library_page_size = 1000;
std::string library_query(const std::string &user_id, std::int64_t offset);
// All track ids of a playlist.
std::string playlist_track_ids_query(const std::string &playlist_id);
