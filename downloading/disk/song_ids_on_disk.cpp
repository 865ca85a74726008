#include "downloading/disk/song_ids_on_disk.h"

#include "downloading/disk/utf8_path.h"
#include "downloading/failures.h"
#include "downloading/tags/song_id_frame.h"
#include "downloading/tags/tag_lyrics.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include "downloading/disk/entry_kind.h"
#include "downloading/disk/folder_names.h"
#include "downloading/disk/win32_file_calls.h"
#else
#include <fstream>
#endif

namespace {

using named_paths = std::vector<std::pair<std::string, std::filesystem::path>>;

// A ".mp3" file's name in UTF-8, with its path.
void add_if_song(named_paths &songs, const std::filesystem::path &path)
{
    try {
        std::string name = utf8_of_path(path.filename());
        if (name.ends_with(".mp3"))
            songs.emplace_back(std::move(name), path);
    } catch (const std::system_error &) {
        // A name the system cannot give in Unicode is none Melvoran gave.
    }
}

#if defined(_WIN32)
// Through the system's own calls, on the long form of the paths: a folder that the engine can
// write past 260 characters, it can read again.
named_paths songs_in(const std::filesystem::path &folder)
{
    named_paths songs;
    for (const std::filesystem::path &name : folder_names(folder)) {
        const std::filesystem::path path = folder / name;
        // A link to a file counts as the file, as when a song's name is looked at.
        if (name.native().ends_with(L".mp3") && entry_at(path) == entry_kind::file)
            add_if_song(songs, path);
    }
    return songs;
}

class opened_file {
public:
    explicit opened_file(const std::filesystem::path &path)
        : file(win32_open_for_reading(path.wstring()))
    {
    }
    // Up to size more bytes: fewer at the file's end, none of a file that cannot be read.
    std::string read(std::size_t size)
    {
        std::string bytes(size, '\0');
        bytes.resize(file ? win32_read(file.get(), bytes.data(), size) : 0);
        return bytes;
    }

private:
    win32_handle file;
};
#else
named_paths songs_in(const std::filesystem::path &folder)
{
    named_paths songs;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        std::error_code unknown;
        // A link to a file counts as the file, as when a song's name is looked at.
        if (it->is_regular_file(unknown))
            add_if_song(songs, it->path());
    }
    if (failed)
        throw disk_error("cannot list the folder " + utf8_of_path(folder) + ": " + failed.message(),
                         folder);
    return songs;
}

class opened_file {
public:
    explicit opened_file(const std::filesystem::path &path)
        : file(path, std::ios::binary)
    {
    }
    // Up to size more bytes: fewer at the file's end, none of a file that cannot be read.
    std::string read(std::size_t size)
    {
        std::string bytes(size, '\0');
        file.read(bytes.data(), static_cast<std::streamsize>(size));
        bytes.resize(static_cast<std::size_t>(file.gcount()));
        return bytes;
    }

private:
    std::ifstream file;
};
#endif

} // namespace

song_frames song_frames_in_file(const std::filesystem::path &path)
{
    constexpr std::size_t header_size = 10;
    opened_file file(path);
    std::string bytes = file.read(header_size);
    if (bytes.size() < header_size)
        return {};
    const std::size_t extent = song_id_extent(bytes);
    if (extent <= header_size)
        return {};
    bytes += file.read(extent - header_size);
    return read_song_frames(bytes);
}

std::optional<std::string> lyrics_in_file(const std::filesystem::path &path)
{
    constexpr std::size_t header_size = 10;
    opened_file file(path);
    std::string bytes = file.read(header_size);
    if (bytes.size() < header_size)
        return std::nullopt;
    const std::size_t extent = std::min(tag_extent(bytes), lyrics_reach);
    if (extent <= header_size)
        return std::nullopt;
    bytes += file.read(extent - header_size);
    return read_tag_lyrics(bytes);
}

std::optional<std::string> song_id_in_file(const std::filesystem::path &path)
{
    return song_frames_in_file(path).id;
}

song_ids_on_disk::song_ids_on_disk(const std::filesystem::path &folder)
{
    named_paths songs = songs_in(folder);
    std::sort(songs.begin(), songs.end());
    for (const auto &[name, path] : songs) {
        const song_frames found = song_frames_in_file(path);
        if (!found.id)
            continue;
        file_by_id.try_emplace(*found.id, name);
        with_id.push_back(name);
        if (found.lyrics)
            with_lyrics.insert(name);
    }
}

bool song_ids_on_disk::has_lyrics_in_tag(const std::string &file) const
{
    return with_lyrics.contains(file);
}

const std::string *song_ids_on_disk::file_of(const std::string &id) const
{
    const auto found = file_by_id.find(id);
    return found == file_by_id.end() ? nullptr : &found->second;
}
