/*
 * Writes a song's tag, then its filtered audio, into a file that gets its name only at commit.
 * Each piece passes the service tag filter, and what comes through feeds both the length
 * measurement and the file. open must come before any writing, start_over or commit, since it
 * creates the file they use.
 */
#include "downloading/disk/song_download.h"
#include "downloading/disk/song_ids_on_disk.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/tags/short_audio.h"
#include "downloading/tags/song_id_frame.h"

#include <utility>

song_download::song_download(std::filesystem::path folder_, std::string tag_,
                             std::optional<std::chrono::milliseconds> track_length_)
    : folder(std::move(folder_))
    , tag(std::move(tag_))
    , track_length(track_length_)
{
}

void song_download::open()
{
    file.emplace(folder);
    file->write(tag.data(), static_cast<std::int64_t>(tag.size()));
}

void song_download::take(const char *data, std::size_t size)
{
    audio.take(data, size, passed);
    write_passed();
}

// These bytes skip the filter and the length measurement but count as written, so commit does not
// answer no_audio for them.
void song_download::take_as_is(const char *data, std::size_t size)
{
    file->write(data, static_cast<std::int64_t>(size));
    audio_written += static_cast<std::int64_t>(size);
}

// Filter, length and counters restart together with the file, or the repeated audio would be
// counted twice.
void song_download::start_over()
{
    file->truncate(static_cast<std::int64_t>(tag.size()));
    audio = service_tag_filter();
    length = mpeg_length();
    passed.clear();
    audio_written = 0;
    audio_ended = false;
}

song_download::ending song_download::commit(const std::string &file_name)
{
    // The filter is finished once, even if commit is called again after name_taken.
    if (!audio_ended) {
        audio.finish(passed);
        write_passed();
        audio_ended = true;
    }
    if (audio_written == 0)
        return ending::no_audio;
    // Audio that is not MPEG (a resolver may send another format) is saved as it came.
    if (const std::optional<std::chrono::milliseconds> came = length.length();
        came && track_length && falls_short(*came, *track_length))
        return ending::too_short;
    if (file->commit(file_name))
        return ending::saved;
    // Our own tag names the song, as the file in the way would if it is this song.
    const std::optional<std::string> id = read_song_id_frame(tag);
    // Without the first test, a tag with no id would equal a file with no id and pass as kept.
    return id && song_id_in_file(folder / path_of_utf8(file_name)) == id ? ending::kept
                                                                         : ending::name_taken;
}

void song_download::write_passed()
{
    length.take(passed.data(), passed.size());
    file->write(passed.data(), static_cast<std::int64_t>(passed.size()));
    audio_written += static_cast<std::int64_t>(passed.size());
    passed.clear();
}
