#include "downloading/disk/list_file.h"

#include "downloading/disk/entry_kind.h"
#include "downloading/disk/folder_names.h"
#include "downloading/disk/path_safe_name.h"
#include "downloading/disk/song_file.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/text/ascii_case.h"
#include "downloading/text/one_line.h"

#include <charconv>
#include <fstream>
#include <set>
#include <system_error>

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

// The k of a name "… (k).m3u8", k from 2 as list_file_name counts copies; 0 for another name.
// The extension is compared without case, as a case-blind file system takes it.
int copy_number(std::string_view name)
{
    constexpr std::string_view extension = ").m3u8";
    if (name.size() < extension.size() ||
        ascii_lower(name.substr(name.size() - extension.size())) != extension)
        return 0;
    name.remove_suffix(extension.size());
    const std::size_t open = name.rfind(" (");
    if (open == std::string_view::npos)
        return 0;
    const std::string_view digits = name.substr(open + 2);
    int copy = 0;
    const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), copy);
    const bool whole = failed == std::errc() && end == digits.data() + digits.size();
    return whole && copy >= 2 && digits.front() != '0' ? copy : 0;
}

// The copy numbers of the folder's names of that form, of any title: every name a list may have
// taken, read from the listing so that copies the user deleted below a list's own do not hide
// it.
std::set<int> copies_in(const std::filesystem::path &folder)
{
    std::set<int> copies;
    for (const std::filesystem::path &name : folder_names(folder)) {
        try {
            copies.insert(copy_number(utf8_of_path(name)));
        } catch (const std::system_error &) {
            // A name the system cannot give in Unicode is none Melvoran gave.
        }
    }
    copies.erase(0);
    return copies;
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
    // Its own file first, under whichever of the title's names it has.
    std::set<int> copies = copies_in(folder);
    copies.insert(1);
    for (const int copy : copies) {
        std::string name = list_file_name(list.title, copy);
        const std::filesystem::path path = folder / path_of_utf8(name);
        if (entry_at(path) == entry_kind::file && is_list_of(file_start(path), list.marker)) {
            song_file file(folder, song_file::unnamed::never);
            write_list(file, text);
            file.replace(name);
            return name;
        }
    }
    // Else the first name that nothing holds.
    for (int copy = 1;; ++copy) {
        std::string name = list_file_name(list.title, copy);
        if (entry_at(folder / path_of_utf8(name)) != entry_kind::none)
            continue;
        song_file file(folder, song_file::unnamed::never);
        write_list(file, text);
        if (file.commit(name))
            return name;
        // Taken meanwhile: someone else's.
    }
}
