#pragma once

#include "downloading/tags/song_tags.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One song of a run's list: its file as it is named on disk, and what a player shows of it.
struct listed_song {
    std::string file_name;
    std::string shown; // "<artists> - <full title>"
    std::optional<std::chrono::milliseconds> duration;
};

listed_song listed_song_of(const std::string &file_name, const song_details &details);

// The songs a run of a playlist, an album or an artist has on disk, in the run's order, and
// what the list is of, as its marker line names it: "playlist=<id>", "album=<id>", "artist=<id>".
struct run_list {
    std::string title;
    std::string marker;
    std::vector<listed_song> songs;
};

// The list as an extended M3U in UTF-8 without a byte order mark, which some players read as
// part of the first path: "#EXTM3U", "#PLAYLIST:<title>", "#MELVORAN:<marker>", then each song's
// "#EXTINF:<seconds>,<shown>" and its file's name, relative, so the folder can move whole: a
// name beginning with '#' as "./#…", which readers would otherwise skip as a comment.
std::string list_text(const run_list &list);

// Whether the start of a file holds this list's marker line: a list Melvoran wrote of the same
// playlist, album or artist.
bool is_list_of(std::string_view file_start, const std::string &marker);

// Writes the list into the folder, replacing the one an earlier run wrote of the same under
// whichever of the title's names it has, "<title>.m3u8", "<title> (2).m3u8", "(3)", … as songs
// are numbered, whatever names below it the user deleted; else under the first of those names
// that nothing holds. A file that is not this list's is never touched. The list has its name
// only when whole, as a song. Returns the name; disk_error when it cannot be written.
std::string save_list(const std::filesystem::path &folder, const run_list &list);
