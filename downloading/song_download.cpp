/*
 * Judges from a reply's head whether its body is a song, then writes the tag and the audio that
 * follows into a file in the song's folder. The file must be opened before any bytes are taken,
 * and it gets its name only at commit.
 */
#include "downloading/song_download.h"
#include "downloading/text/ascii_lower.h"

#include <algorithm>
#include <utility>

bool is_song(const reply_head &head)
{
    if (!is_success(head.status))
        return false;
    // The media type alone, without its parameters, in lower case.
    std::string type = head.content_type.substr(0, head.content_type.find(';'));
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    type.erase(type.begin(), std::find_if_not(type.begin(), type.end(), space));
    // base() of the reverse search points just past the last character that is no space, so only
    // the trailing run is erased.
    type.erase(std::find_if_not(type.rbegin(), type.rend(), space).base(), type.end());
    type = ascii_lower(type);
    return type != "text/html" && type != "text/plain" && type != "application/json";
}

song_download::song_download(std::filesystem::path folder_, std::string tag_)
    : folder(std::move(folder_))
    , tag(std::move(tag_))
{
}

void song_download::open()
{
    file.emplace(folder);
    // The tag is not counted in audio_written, so a file holding nothing else still ends as
    // no_audio.
    file->write(tag.data(), static_cast<std::int64_t>(tag.size()));
}

void song_download::take(const char *data, std::size_t size)
{
    audio.take(data, size, passed);
    write_passed();
}

void song_download::take_as_is(const char *data, std::size_t size)
{
    file->write(data, static_cast<std::int64_t>(size));
    audio_written += static_cast<std::int64_t>(size);
}

song_download::ending song_download::commit(const std::string &file_name)
{
    // finish() may still pass on audio, so it has to be written before the count is tested.
    audio.finish(passed);
    write_passed();
    if (audio_written == 0)
        return ending::no_audio;
    return file->commit(file_name) ? ending::saved : ending::name_taken;
}

void song_download::write_passed()
{
    file->write(passed.data(), static_cast<std::int64_t>(passed.size()));
    audio_written += static_cast<std::int64_t>(passed.size());
    passed.clear();
}
