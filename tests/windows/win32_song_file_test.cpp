// The Windows file layer against a Windows file system: run as a console program, with any
// doctest options. It starts itself again as a child, "--child HOW FOLDER EVENTS", to be ended
// without any cleanup; the child runs no tests.

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "run_doctest.h"
#include "scratch_folder.h"
#include "shown_text.h"

#include "downloading/disk/leftover_temporaries.h"
#include "downloading/disk/win32_long_path.h"
#include "downloading/disk/win32_song_file.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string body(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

bool is_part_file(const std::vector<folder_entry> &found)
{
    return found.size() == 1 && found[0].name.starts_with(L".melvoran-") &&
           found[0].name.ends_with(L".part");
}

// The names a folder holds, in order, and as doctest shows them.
std::vector<std::wstring> names_in(const std::wstring &folder)
{
    std::vector<std::wstring> names;
    for (const folder_entry &entry : entries(folder))
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

std::string shown_names(const std::vector<std::wstring> &names)
{
    std::string list;
    for (const std::wstring &name : names)
        list += (list.empty() ? "" : " | ") + shown(name);
    return list;
}

// What the act writes on std::cerr, where the program's own lines go.
std::string cerr_of(const std::function<void()> &act)
{
    std::ostringstream written;
    struct redirected {
        std::streambuf *before;
        explicit redirected(std::streambuf *to)
            : before(std::cerr.rdbuf(to))
        {
        }
        ~redirected() { std::cerr.rdbuf(before); }
        redirected(const redirected &) = delete;
        redirected &operator=(const redirected &) = delete;
    } during(written.rdbuf());
    act();
    return written.str();
}

std::wstring with_forward_slashes(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

void throws_naming(const std::function<void()> &act, const std::wstring &path)
{
    std::string message;
    try {
        act();
    } catch (const win32_file_error &error) {
        message = error.what();
    }
    CAPTURE(path);
    CAPTURE(message);
    CHECK_MESSAGE(!message.empty(), "no win32_file_error");
    CHECK(message.find(utf8(path)) != std::string::npos);
    // The system's reason, not only our words.
    CHECK(message.find("(error ") != std::string::npos);
}

struct page_release {
    void operator()(void *page) const { ::VirtualFree(page, 0, MEM_RELEASE); }
};

std::wstring own_path()
{
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

constexpr UINT child_status = 3;

// The child: a song half written, then the end, from the process itself or as by a kill,
// with no destructor run.
int child(const std::wstring &how, const std::wstring &folder, const std::wstring &events)
{
    const owned_handle written =
        owned(::OpenEventW(EVENT_MODIFY_STATE, FALSE, (events + L"-written").c_str()));
    const owned_handle end = owned(::OpenEventW(SYNCHRONIZE, FALSE, (events + L"-end").c_str()));
    auto *song = new win32_song_file(folder); // never deleted
    song->write("half a song", 11);
    ::SetEvent(written.get());
    ::WaitForSingleObject(end.get(), INFINITE);
    if (how == L"ExitProcess")
        ::ExitProcess(child_status);
    ::TerminateProcess(::GetCurrentProcess(), child_status);
    return 1;
}

} // namespace

TEST_CASE("a path becomes its \\\\?\\ form, normal and absolute")
{
    const std::wstring deep = L"C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b');
    struct row {
        std::wstring path;
        std::wstring expected;
    };
    const std::vector<row> rows{
        {L"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
        {L"c:/a/b/", L"\\\\?\\c:\\a\\b\\"},
        {L"C:\\a\\.\\x\\..\\b", L"\\\\?\\C:\\a\\b"},
        {L"\\\\server\\share\\网易云音乐", L"\\\\?\\UNC\\server\\share\\网易云音乐"},
        {L"//server/share/x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"\\\\?\\C:\\kept/..\\as is", L"\\\\?\\C:\\kept/..\\as is"},
        {deep, L"\\\\?\\" + deep},
    };
    for (const row &row : rows) {
        CAPTURE(row.path);
        CHECK(win32_long_path(row.path) == row.expected);
    }
}

TEST_CASE("a device path is refused")
{
    for (const std::wstring path : {L"\\\\.\\COM1", L"\\\\.\\pipe\\x"}) {
        CAPTURE(path);
        CHECK_THROWS_AS(win32_long_path(path), win32_file_error);
    }
}

// The file has no name but its temporary one until commit, then exactly its name and bytes.
TEST_CASE("a song written whole is saved under its name with its bytes")
{
    struct row {
        const char *label;
        std::function<std::wstring(const std::wstring &scratch)> folder;
        std::wstring name;
    };
    const std::vector<row> rows{
        {"plain", [](const std::wstring &scratch) { return scratch; }, L"song.mp3"},
        {"chinese", [](const std::wstring &scratch) { return scratch + L"\\网易云音乐\\周杰伦"; },
         L"晴天.mp3"},
        {"emoji", [](const std::wstring &scratch) { return scratch + L"\\🎧"; }, L"🎵歌.mp3"},
        {"forward slashes",
         [](const std::wstring &scratch) { return with_forward_slashes(scratch + L"\\a\\b"); },
         L"song.mp3"},
        {"folder path of 300 characters",
         [](const std::wstring &scratch) {
             const std::wstring first = scratch + L"\\" + std::wstring(150, L'a');
             return first + L"\\" + std::wstring(300 - first.size() - 1, L'b');
         },
         L"song.mp3"},
    };
    for (const row &row : rows) {
        SUBCASE(row.label)
        {
            const scratch_folder scratch;
            const std::wstring folder = row.folder(scratch.path());
            CAPTURE(folder);
            REQUIRE(make_folders(folder));
            const std::string bytes = body((std::size_t{3} << 20) + 1);
            {
                win32_song_file song(folder);
                song.write(bytes.data(), 0);
                song.write(bytes.data(), 1);
                song.write(bytes.data() + 1, std::size_t{1} << 20);
                song.write(bytes.data() + 1 + (std::size_t{1} << 20),
                           bytes.size() - 1 - (std::size_t{1} << 20));
                CHECK(is_part_file(entries(folder)));
                CHECK(song.commit(row.name));
            }
            const std::vector<folder_entry> found = entries(folder);
            REQUIRE(found.size() == 1);
            CHECK(found[0].name == row.name);
            const bool same = read_file(folder + L"\\" + row.name) == bytes; // not shown: 3 MB
            CHECK(same);
        }
    }
}

// What is there stays as it is, and the song takes another name.
TEST_CASE("a name already taken is not replaced")
{
    const scratch_folder scratch;
    const std::wstring name = L"晴天.mp3";
    const std::wstring taken = scratch.path() + L"\\" + name;
    bool folder_there = false;
    SUBCASE("by a file")
    {
        REQUIRE(write_file(taken, "old"));
    }
    SUBCASE("by a folder")
    {
        folder_there = true;
        REQUIRE(make_folders(taken));
    }
    {
        win32_song_file song(scratch.path());
        song.write("new", 3);
        CHECK_FALSE(song.commit(name));
        // Still whole, for a name of its own.
        CHECK(song.commit(L"晴天 (2).mp3"));
    }
    CHECK(read_file(scratch.path() + L"\\晴天 (2).mp3") == "new");
    std::vector<folder_entry> found = entries(scratch.path());
    std::erase_if(found, [](const folder_entry &entry) { return entry.name == L"晴天 (2).mp3"; });
    REQUIRE(found.size() == 1);
    CHECK(found[0].name == name);
    if (folder_there)
        CHECK((found[0].attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    else
        CHECK(read_file(taken) == "old");
}

// A song that does not get its name leaves nothing in the folder.
TEST_CASE("a song not saved leaves nothing in its folder")
{
    const scratch_folder scratch;
    SUBCASE("destroyed before commit")
    {
        {
            win32_song_file song(scratch.path());
            song.write("half a song", 11);
        }
        CHECK(entries(scratch.path()).empty());
    }
    SUBCASE("a write that fails")
    {
        // The system cannot read an inaccessible page, so WriteFile fails.
        const std::unique_ptr<void, page_release> unreadable(
            ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
        REQUIRE(unreadable != nullptr);
        {
            win32_song_file song(scratch.path());
            song.write("half a song", 11);
            throws_naming([&] { song.write(static_cast<const char *>(unreadable.get()), 4096); },
                          scratch.path());
        }
        CHECK(entries(scratch.path()).empty());
    }
    SUBCASE("a missing folder")
    {
        const std::wstring missing = scratch.path() + L"\\gone";
        throws_naming([&] { win32_song_file song(missing); }, missing);
        CHECK(entries(scratch.path()).empty());
    }
}

TEST_CASE("a process that ends mid-song leaves nothing")
{
    std::wstring how;
    SUBCASE("ExitProcess")
    {
        how = L"ExitProcess";
    }
    SUBCASE("TerminateProcess")
    {
        how = L"TerminateProcess";
    }
    const scratch_folder scratch;
    const std::wstring events =
        L"melvoran-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + how;
    const owned_handle written =
        owned(::CreateEventW(nullptr, TRUE, FALSE, (events + L"-written").c_str()));
    const owned_handle end =
        owned(::CreateEventW(nullptr, TRUE, FALSE, (events + L"-end").c_str()));
    // "<this program>" --child <how> "<folder>" <events>
    std::wstring command = L"\"" + own_path() + L"\" --child ";
    command += how;
    command += L" \"" + scratch.path() + L"\" ";
    command += events;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    REQUIRE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &started));
    const owned_handle process = owned(started.hProcess);
    const owned_handle thread = owned(started.hThread);

    // Written and still running: the file is there under its temporary name.
    const std::array<HANDLE, 2> first{written.get(), process.get()};
    CHECK(::WaitForMultipleObjects(2, first.data(), FALSE, INFINITE) == WAIT_OBJECT_0);
    CHECK(is_part_file(entries(scratch.path())));

    ::SetEvent(end.get());
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.get(), &status);
    CHECK(status == child_status);
    CHECK(entries(scratch.path()).empty());
}

// A power cut leaves a song's temporary, closed with its delete mark never acted on; the run in
// its folder removes it, and only what no handle has open, of exactly the writer's shape.
TEST_CASE("the sweep removes a temporary a power cut left, and nothing else")
{
    const scratch_folder scratch;
    const std::wstring folder = scratch.path();
    const std::wstring left = L".melvoran-0123456789abcdef.part";
    REQUIRE(write_file(folder + L"\\" + left, "half a song"));

    // One being written now: its handle keeps it. Its name is of the shape the sweep takes,
    // so its name alone would not keep it.
    win32_song_file writing(folder);
    writing.write("whole", 5);
    const std::vector<folder_entry> made = entries(folder);
    const auto written = std::find_if(made.begin(), made.end(),
                                      [&](const folder_entry &e) { return e.name != left; });
    REQUIRE(written != made.end());
    CAPTURE(written->name);
    CHECK(is_own_temporary(utf8(written->name)));

    // One that another program has open, sharing it all, as a virus scanner does.
    const std::wstring looked_at = L".melvoran-00000000ffffffff.part";
    REQUIRE(write_file(folder + L"\\" + looked_at, "looked at"));
    owned_handle looking =
        owned(::CreateFileW(win32_long_path(folder + L"\\" + looked_at).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    REQUIRE(looking);

    const std::vector<std::wstring> others{
        L".melvoran-x.partial",
        L"melvoran-1.part",
        L"a.part",
        L".melvoran-0000000000ABCDEF.part",
        L".melvoran-0123456789abcde.part",
        L".melvoran-0123456789abcdef.part.mp3",
        L".melvoran-a1B2c3.part",
    };
    for (const std::wstring &name : others) {
        CAPTURE(name);
        REQUIRE(write_file(folder + L"\\" + name, "keep"));
    }
    const std::wstring shaped_folder = L".melvoran-fedcba9876543210.part";
    REQUIRE(make_folders(folder + L"\\" + shaped_folder));
    std::vector<std::wstring> kept = names_in(folder);
    kept.erase(std::find(kept.begin(), kept.end(), left));

    const std::string said = cerr_of([&] { remove_leftover_temporaries(folder); });
    looking.reset(); // a delete left pending on it would be carried out now

    CHECK(said == "melvoran: removed " + utf8(folder + L"\\" + left) +
                      ", left by a run that ended unfinished\n");
    const std::vector<std::wstring> after = names_in(folder);
    CHECK_MESSAGE(after == kept, shown_names(after));
    for (const std::wstring &name : others) {
        CAPTURE(name);
        CHECK(read_file(folder + L"\\" + name) == "keep");
    }
    CHECK(read_file(folder + L"\\" + looked_at) == "looked at");
    REQUIRE(writing.commit(L"whole.mp3"));
    CHECK(read_file(folder + L"\\whole.mp3") == "whole");
}

int wmain(int argc, wchar_t **argv)
{
    if (argc == 5 && std::wstring(argv[1]) == L"--child")
        return child(argv[2], argv[3], argv[4]);
    return run_doctest(argv[0], {argv + 1, argv + argc});
}
