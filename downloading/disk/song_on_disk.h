#pragma once

#include "downloading/disk/entry_kind.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// What a song's name holds in its folder before the song is fetched, and whether its lyrics lie
// beside it.
struct song_on_disk {
    entry_kind song = entry_kind::none;
    bool has_lyrics = false;
    // The lyrics its tag holds, read when none lie beside it: a run ended between the song's
    // naming and its lyrics' left them there alone.
    std::optional<std::string> tag_lyrics;
};

// Looked up on a disk worker, as every file call of a run is. known: the song's id was found in
// the file of that name, so it is there; lyrics_in_tag: that file's tag has a lyric frame.
song_on_disk look_at_song(const std::filesystem::path &song, const std::filesystem::path &lyrics,
                          bool known, bool lyrics_in_tag = false);

// For tests: called with the song's path on the thread that looks at it. Set while no run looks.
void observe_looks(std::function<void(const std::filesystem::path &song)> observer);
