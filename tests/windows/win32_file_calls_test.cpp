// The engine's file calls on Windows on a folder deeper than 260 characters: each of its disk
// operations does what it says and hands the system the "\\?\" form of every path, the one that
// Windows takes past 260 characters without LongPathsEnabled. Wine has no such limit, so the
// paths are seen as they are given (observe_win32_paths). Run as a console program, with any
// doctest options.

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "run_doctest.h"
#include "scratch_folder.h"
#include "shown_text.h"

#include "downloading/disk/entry_kind.h"
#include "downloading/disk/leftover_temporaries.h"
#include "downloading/disk/song_file.h"
#include "downloading/disk/song_ids_on_disk.h"
#include "downloading/disk/win32_file_calls.h"
#include "downloading/tags/id3v2_tag.h"
#include "downloading/tags/song_id_frame.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> &seen_paths()
{
    static std::vector<std::wstring> paths;
    return paths;
}

void see(const std::wstring &system_path)
{
    seen_paths().push_back(system_path);
}

// The paths the system is given while the act runs.
std::vector<std::wstring> paths_given_by(const std::function<void()> &act)
{
    struct observing {
        observing() { observe_win32_paths(see); }
        ~observing() { observe_win32_paths(nullptr); }
        observing(const observing &) = delete;
        observing &operator=(const observing &) = delete;
    } during;
    seen_paths().clear();
    act();
    return seen_paths();
}

// A song as the engine saves it: its tag names its song's page.
std::string song_bytes(const std::string &id)
{
    song_tags tags;
    tags.page = song_page_address(id);
    return render_id3v2_3(tags) + "audio";
}

void save_song(const std::filesystem::path &folder, const std::string &name, bool expected)
{
    song_file song(folder);
    const std::string bytes = song_bytes("2001");
    song.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    CHECK(song.commit(name) == expected);
}

} // namespace

TEST_CASE("every disk operation of the engine gives the system the long form of its paths")
{
    const scratch_folder scratch;
    const std::filesystem::path deep = std::filesystem::path(scratch.path()) / L"网易云音乐" /
                                       std::wstring(150, L'a') / std::wstring(150, L'b');
    REQUIRE(deep.wstring().size() > 300);
    const std::filesystem::path song = deep / L"晴天.mp3";
    // In order: each finds what the one before it left.
    struct step {
        std::string what;
        std::function<void()> act;
    };
    const std::vector<step> steps{
        {"the folder and those above it made", [&] { make_folder(deep); }},
        {"a folder found", [&] { CHECK(is_folder(deep)); }},
        {"a folder made again", [&] { make_folder(deep); }},
        {"no folder found", [&] { CHECK_FALSE(is_folder(deep / L"gone")); }},
        {"a free name", [&] { CHECK(entry_at(song) == entry_kind::none); }},
        {"a song saved", [&] { save_song(deep, "晴天.mp3", true); }},
        {"a saved song found", [&] { CHECK(entry_at(song) == entry_kind::file); }},
        {"a folder in a song's way", [&] { CHECK(entry_at(deep) == entry_kind::in_the_way); }},
        {"a song whose name is taken", [&] { save_song(deep, "晴天.mp3", false); }},
        {"the songs a folder holds, known by their ids",
         [&] {
             const song_ids_on_disk on_disk(deep);
             CHECK(on_disk.files() == std::vector<std::string>{"晴天.mp3"});
             const std::string *found = on_disk.file_of("2001");
             REQUIRE(found);
             CHECK(*found == "晴天.mp3");
         }},
        {"a temporary a power cut left removed",
         [&] {
             const std::filesystem::path left = deep / L".melvoran-0123456789abcdef.part";
             REQUIRE(write_file(left.wstring(), "half"));
             remove_leftover_temporaries(deep);
             CHECK(entry_at(left) == entry_kind::none);
         }},
        {"a song given up",
         [&] {
             song_file given_up(deep);
             given_up.write("half", 4);
         }},
        {"a file in a folder's way",
         [&] { CHECK_THROWS_AS(make_folder(song / L"sub"), disk_error); }},
    };
    for (const step &step : steps) {
        INFO(step.what);
        const std::vector<std::wstring> given = paths_given_by(step.act);
        CHECK_MESSAGE(!given.empty(), "no path reached the system through its file calls");
        for (const std::wstring &path : given) {
            CAPTURE(path);
            CHECK(path.starts_with(L"\\\\?\\"));
        }
    }
    const std::vector<folder_entry> found = entries(deep.wstring());
    REQUIRE(found.size() == 1);
    CHECK(found[0].name == L"晴天.mp3");
    CHECK(read_file(song.wstring()) == song_bytes("2001"));
}

int wmain(int argc, wchar_t **argv)
{
    return run_doctest(argv[0], {argv + 1, argv + argc});
}
