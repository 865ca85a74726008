#include "downloading/disk/song_ids_on_disk.h"

#include "downloading/disk/utf8_path.h"
#include "downloading/failures.h"
#include "downloading/tags/song_id_frame.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace {

// The song id in a file's tag, reading the tag's header first and then no more than the frames
// may take. A file that cannot be read has none.
std::optional<std::string> id_in_file(const std::filesystem::path &path)
{
    constexpr std::size_t header_size = 10;
    std::ifstream file(path, std::ios::binary);
    std::string bytes(header_size, '\0');
    if (!file.read(bytes.data(), header_size))
        return std::nullopt;
    const std::size_t extent = song_id_extent(bytes);
    if (extent <= header_size)
        return std::nullopt;
    bytes.resize(extent);
    file.read(bytes.data() + header_size, static_cast<std::streamsize>(extent - header_size));
    bytes.resize(header_size + static_cast<std::size_t>(file.gcount()));
    return read_song_id_frame(bytes);
}

} // namespace

song_ids_on_disk::song_ids_on_disk(const std::filesystem::path &folder)
{
    std::vector<std::pair<std::string, std::filesystem::path>> songs;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        std::error_code unknown;
        // A link to a file counts as the file, as when a song's name is looked at.
        if (!it->is_regular_file(unknown))
            continue;
        try {
            std::string name = utf8_of_path(it->path().filename());
            if (name.ends_with(".mp3"))
                songs.emplace_back(std::move(name), it->path());
        } catch (const std::system_error &) {
            // A name the system cannot give in Unicode is none Melvoran gave.
        }
    }
    if (failed)
        throw disk_error("cannot list the folder " + utf8_of_path(folder) + ": " + failed.message(),
                         folder);

    std::sort(songs.begin(), songs.end());
    for (const auto &[name, path] : songs) {
        if (const std::optional<std::string> id = id_in_file(path)) {
            file_by_id.try_emplace(*id, name);
            with_id.push_back(name);
        }
    }
}

const std::string *song_ids_on_disk::file_of(const std::string &id) const
{
    const auto found = file_by_id.find(id);
    return found == file_by_id.end() ? nullptr : &found->second;
}
