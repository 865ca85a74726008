#include "downloading/disk/song_download.h"

#include <utility>

song_download::song_download(std::filesystem::path folder_, std::string tag_)
    : folder(std::move(folder_))
    , tag(std::move(tag_))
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

void song_download::take_as_is(const char *data, std::size_t size)
{
    file->write(data, static_cast<std::int64_t>(size));
    audio_written += static_cast<std::int64_t>(size);
}

song_download::ending song_download::commit(const std::string &file_name)
{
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
