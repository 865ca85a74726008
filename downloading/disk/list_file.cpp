#include "downloading/disk/list_file.h"

#include "downloading/disk/entry_kind.h"
#include "downloading/disk/path_safe_name.h"
#include "downloading/disk/song_file.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/text/one_line.h"

#include <fstream>

#if defined(_WIN32)
#include "downloading/disk/win32_long_path.h"
#endif

namespace {

constexpr std::string_view marker_prefix = "#MELVORAN:";
// The marker is the third line: what is read of a file to know it.
constexpr std::size_t start_read = 4096;

std::string file_start(const std::filesystem::path &path)
{
#if defined(_WIN32)
    std::ifstream file(std::filesystem::path(win32_long_path(path.wstring())), std::ios::binary);
#else
    std::ifstream file(path, std::ios::binary);
#endif
    std::string start(start_read, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(file.gcount()));
    return start;
}

void write_list(song_file &file, const std::string &text)
{
    file.write(text.data(), static_cast<std::int64_t>(text.size()));
}

} // namespace

listed_song listed_song_of(const std::string &file_name, const song_details &details)
{
    std::string shown;
    for (const std::string &artist : details.tags.artists)
        shown += (shown.empty() ? "" : "/") + artist;
    const std::string title =
        details.tags.title ? *details.tags.title : file_name.substr(0, file_name.rfind(".mp3"));
    shown += (shown.empty() ? "" : " - ") + title;
    return {file_name, one_line_text(shown), details.duration};
}

std::string list_text(const run_list &list)
{
    std::string text = "#EXTM3U\n#PLAYLIST:" + one_line_text(list.title) + "\n";
    text += std::string(marker_prefix) + list.marker + "\n";
    for (const listed_song &song : list.songs) {
        // Whole seconds, -1 when unknown, as the format has it.
        const long long seconds = song.duration ? (song.duration->count() + 500) / 1000 : -1;
        text += "#EXTINF:" + std::to_string(seconds) + "," + song.shown + "\n";
        // A line beginning with '#' is a comment to every reader.
        text += (song.file_name.starts_with('#') ? "./" : "") + song.file_name + "\n";
    }
    return text;
}

bool is_list_of(std::string_view file_start, const std::string &marker)
{
    const std::string line = std::string(marker_prefix) + marker;
    while (!file_start.empty()) {
        const std::size_t end = std::min(file_start.find('\n'), file_start.size());
        std::string_view read = file_start.substr(0, end);
        if (read.ends_with('\r'))
            read.remove_suffix(1);
        // A line cut by the end of what was read is not known whole.
        if (read == line && end < file_start.size())
            return true;
        file_start.remove_prefix(std::min(end + 1, file_start.size()));
    }
    return false;
}

std::string save_list(const std::filesystem::path &folder, const run_list &list)
{
    const std::string text = list_text(list);
    for (int copy = 1;; ++copy) {
        std::string name = list_file_name(list.title, copy);
        const std::filesystem::path path = folder / path_of_utf8(name);
        switch (entry_at(path)) {
        case entry_kind::none: {
            song_file file(folder, song_file::unnamed::never);
            write_list(file, text);
            if (file.commit(name))
                return name;
            break; // appeared meanwhile: someone else's
        }
        case entry_kind::file:
            if (is_list_of(file_start(path), list.marker)) {
                song_file file(folder, song_file::unnamed::never);
                write_list(file, text);
                file.replace(name);
                return name;
            }
            break;
        case entry_kind::in_the_way:
            break;
        }
    }
}
