#include "downloading/disk/song_on_disk.h"

#include "downloading/disk/song_ids_on_disk.h"

#include <utility>

namespace {

// Built on first use, so it is ready even during static initialisation.
std::function<void(const std::filesystem::path &)> &look_observer()
{
    static std::function<void(const std::filesystem::path &)> observer;
    return observer;
}

} // namespace

void observe_looks(std::function<void(const std::filesystem::path &song)> observer)
{
    look_observer() = std::move(observer);
}

song_on_disk look_at_song(const std::filesystem::path &song, const std::filesystem::path &lyrics,
                          bool known, bool lyrics_in_tag)
{
    if (look_observer())
        look_observer()(song);
    song_on_disk found;
    found.song = known ? entry_kind::file : entry_at(song);
    // Only a song that is there can have its lyrics missing.
    if (found.song == entry_kind::file)
        found.has_lyrics = entry_at(lyrics) != entry_kind::none;
    if (found.song == entry_kind::file && !found.has_lyrics && lyrics_in_tag)
        found.tag_lyrics = lyrics_in_file(song);
    return found;
}
