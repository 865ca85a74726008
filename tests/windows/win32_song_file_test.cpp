// The Windows file layer against a Windows file system: run as a console program, with no
// arguments. It starts itself again as a child to be ended without any cleanup.

#include "check.h"
#include "scratch_folder.h"

#include "downloading/disk/win32_long_path.h"
#include "downloading/disk/win32_song_file.h"

#include <algorithm>
#include <array>
#include <functional>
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

std::wstring with_forward_slashes(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

void long_paths()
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
    for (const auto &row : rows)
        CHECK_IN(win32_long_path(row.path) == row.expected, shown(row.path));

    for (const std::wstring path : {L"\\\\.\\COM1", L"\\\\.\\pipe\\x"}) {
        bool refused = false;
        try {
            win32_long_path(path);
        } catch (const win32_file_error &) {
            refused = true;
        }
        CHECK_IN(refused, shown(path));
    }
}

// The file has no name but its temporary one until commit, then exactly its name and bytes.
void whole_saves()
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
    for (const auto &row : rows) {
        const scratch_folder scratch;
        const std::wstring folder = row.folder(scratch.path());
        CHECK_IN(make_folders(folder), row.label);
        const std::string bytes = body((std::size_t{3} << 20) + 1);
        {
            win32_song_file song(folder);
            song.write(bytes.data(), 0);
            song.write(bytes.data(), 1);
            song.write(bytes.data() + 1, std::size_t{1} << 20);
            song.write(bytes.data() + 1 + (std::size_t{1} << 20),
                       bytes.size() - 1 - (std::size_t{1} << 20));
            CHECK_IN(is_part_file(entries(folder)), row.label);
            CHECK_IN(song.commit(row.name), row.label);
        }
        const std::vector<folder_entry> found = entries(folder);
        CHECK_IN(found.size() == 1 && found[0].name == row.name, row.label);
        CHECK_IN(read_file(folder + L"\\" + row.name) == bytes, row.label);
    }
}

// What is there stays as it is, and nothing of ours stays beside it.
void taken_names()
{
    for (const bool folder_there : {false, true}) {
        const scratch_folder scratch;
        const std::wstring taken = scratch.path() + L"\\晴天.mp3";
        CHECK(folder_there ? make_folders(taken) : write_file(taken, "old"));
        {
            win32_song_file song(scratch.path());
            song.write("new", 3);
            CHECK_IN(!song.commit(L"晴天.mp3"), folder_there ? "folder" : "file");
        }
        const std::vector<folder_entry> found = entries(scratch.path());
        CHECK(found.size() == 1 && found[0].name == L"晴天.mp3");
        if (folder_there)
            CHECK(!found.empty() && (found[0].attributes & FILE_ATTRIBUTE_DIRECTORY));
        else
            CHECK(read_file(taken) == "old");
    }
}

void throws_naming(const std::function<void()> &act, const std::wstring &path, const char *label)
{
    std::string message;
    try {
        act();
    } catch (const win32_file_error &error) {
        message = error.what();
    }
    CHECK_IN(!message.empty() && message.find(utf8(path)) != std::string::npos, label);
    // The system's reason, not only our words.
    CHECK_IN(message.find("(error ") != std::string::npos, label + (": " + message));
}

// A song that does not get its name leaves nothing in the folder.
void failures_leave_nothing()
{
    {
        const scratch_folder scratch;
        {
            win32_song_file song(scratch.path());
            song.write("half a song", 11);
        }
        CHECK_IN(entries(scratch.path()).empty(), "destroyed before commit");
    }
    {
        const scratch_folder scratch;
        // The system cannot read an inaccessible page, so WriteFile fails.
        void *unreadable = ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
        CHECK(unreadable != nullptr);
        {
            win32_song_file song(scratch.path());
            song.write("half a song", 11);
            throws_naming([&] { song.write(static_cast<const char *>(unreadable), 4096); },
                          scratch.path(), "a write that fails");
        }
        ::VirtualFree(unreadable, 0, MEM_RELEASE);
        CHECK_IN(entries(scratch.path()).empty(), "a write that fails");
    }
    {
        const scratch_folder scratch;
        const std::wstring missing = scratch.path() + L"\\gone";
        throws_naming([&] { win32_song_file song(missing); }, missing, "a missing folder");
        CHECK_IN(entries(scratch.path()).empty(), "a missing folder");
    }
}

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

void process_ends_leave_nothing()
{
    for (const std::wstring how : {L"ExitProcess", L"TerminateProcess"}) {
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
        CHECK(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &started));
        const owned_handle process = owned(started.hProcess);
        const owned_handle thread = owned(started.hThread);
        if (!process)
            continue;

        // Written and still running: the file is there under its temporary name.
        const std::array<HANDLE, 2> first{written.get(), process.get()};
        CHECK_IN(::WaitForMultipleObjects(2, first.data(), FALSE, INFINITE) == WAIT_OBJECT_0,
                 utf8(how));
        CHECK_IN(is_part_file(entries(scratch.path())), utf8(how));

        ::SetEvent(end.get());
        ::WaitForSingleObject(process.get(), INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process.get(), &status);
        CHECK_IN(status == child_status, utf8(how));
        CHECK_IN(entries(scratch.path()).empty(), utf8(how));
    }
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 5 && std::wstring(argv[1]) == L"--child")
        return child(argv[2], argv[3], argv[4]);
    run("long paths", long_paths);
    run("whole saves", whole_saves);
    run("taken names", taken_names);
    run("failures leave nothing", failures_leave_nothing);
    run("process ends leave nothing", process_ends_leave_nothing);
    return failures();
}
