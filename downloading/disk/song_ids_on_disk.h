#pragma once

#include "downloading/tags/song_id_frame.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The songs a folder holds, known by the id in their tags, read before a run fetches anything,
// so that a song is found again under whatever name its file has. Only ".mp3" files are read,
// each no further than its tag's frames before the cover. A file without an id (saved before
// files carried one, or by another program) is not among them: it counts by its name alone.
class song_ids_on_disk {
public:
    // Throws disk_error when the folder cannot be listed: taking it for empty would save again
    // every song it holds.
    explicit song_ids_on_disk(const std::filesystem::path &folder);

    // The name (UTF-8) of the file holding the song, or null. Of two files with one id, the
    // first by name is the song's, the same on every run and every system.
    const std::string *file_of(const std::string &id) const;
    // Every file that carries an id, by name: names a new song may not take.
    const std::vector<std::string> &files() const { return with_id; }
    // Whether the file of that name carries a lyric frame in its tag: lyrics, or the service's
    // word that it has none. Either way a later run does not ask for them.
    bool has_lyrics_in_tag(const std::string &file) const;

private:
    std::unordered_map<std::string, std::string> file_by_id;
    std::vector<std::string> with_id;
    std::unordered_set<std::string> with_lyrics;
};

// What a file's tag says for a later run: the song's id and whether it holds the song's lyrics,
// reading the tag's header first and then no more than the frames may take.
song_frames song_frames_in_file(const std::filesystem::path &path);

// The lyrics in a file's tag (read_tag_lyrics), reading its header first and then the tag, which
// Melvoran's files end with their cover, up to lyrics_reach.
inline constexpr std::size_t lyrics_reach = std::size_t{4} << 20;
std::optional<std::string> lyrics_in_file(const std::filesystem::path &path);

// The song id in a file's tag, reading the tag's header first and then no more than the frames
// may take. A file that cannot be read has none.
std::optional<std::string> song_id_in_file(const std::filesystem::path &path);
