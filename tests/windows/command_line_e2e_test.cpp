// The command line on Windows end to end: the console program's code in a child process with
// its output redirected, saving a playlist from the fake services of fake_music_services.cpp on
// the Linux side, and the real melvoran.com's own answers. Run under Wine with the test CA, the
// services' ports and the path of melvoran.com, then any doctest options:
//   command_line_e2e_test.exe ca=Z:\...\ca.pem music=PORT resolver=PORT rogue=PORT images=PORT
//       program=Z:\...\melvoran.com

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "tests/windows/fake_catalogue.h"
#include "tests/windows/given_arguments.h"
#include "tests/windows/scratch_folder.h"

#include "downloading/text/utf16.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct finished {
    DWORD status = 1;
    std::string out; // its standard output's bytes: UTF-8, as a redirected stream takes them
};

std::wstring beside_this_program(const std::wstring &name)
{
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// The program with the arguments, in the folder, its standard output into a pipe (whose buffer
// holds all these programs print) read once it has ended.
finished run(const std::wstring &program, const std::wstring &arguments, const std::wstring &folder)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    REQUIRE(::CreatePipe(&read_end, &write_end, &inherited, 0));
    const owned_handle reading = owned(read_end);
    owned_handle writing = owned(write_end);
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    std::wstring command = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION started{};
    REQUIRE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.c_str(), &startup, &started));
    const owned_handle process = owned(started.hProcess);
    const owned_handle thread = owned(started.hThread);
    writing.reset(); // the child's end alone holds the pipe open

    // A program that does not end by itself (a window opened) is ended, and fails the test.
    const bool ended_by_itself = ::WaitForSingleObject(process.get(), 60'000) == WAIT_OBJECT_0;
    if (!ended_by_itself)
        ::TerminateProcess(process.get(), 1);
    CHECK(ended_by_itself);
    finished ended;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        ended.out.append(buffer, got);
    ::GetExitCodeProcess(process.get(), &ended.status);
    return ended;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::wstring wide(const std::string &utf8)
{
    return wide_of(utf8);
}

} // namespace

TEST_CASE("the command line saves a playlist by its link, one UTF-8 line per song and the "
          "final line, and returns 0")
{
    const scratch_folder here;
    const finished ended =
        run(beside_this_program(L"command_line_runs.exe"),
            wide(given("music") + " " + given("resolver") + " \"" + given("ca") + "\" ") +
                L"https://music.163.com/#/playlist?id=1001",
            here.path());
    CHECK(ended.status == 0);
    std::vector<std::string> lines = lines_of(ended.out);
    REQUIRE(lines.size() >= 2);
    CHECK(lines.front() == "https://music.163.com/#/playlist?id=1001: 测试者 的歌单, 3 songs, into "
                           "网易云音乐\\测试者");
    CHECK(lines.back() == "下载完成 (3 saved, 0 kept, 0 failed)");
    lines.erase(lines.begin());
    lines.pop_back();
    // Songs in transfer together end in whatever order their connections allow.
    std::sort(lines.begin(), lines.end());
    CHECK(lines ==
          std::vector<std::string>{"saved: Plain Song.mp3", "saved: 晴天.mp3", "saved: 🎵夜曲.mp3"});
    const std::wstring folder = here.path() + L"\\网易云音乐\\测试者";
    for (const fake_track &track : fake_playlists().front().tracks)
        CHECK(read_file(folder + L"\\" + wide(track.name) + L".mp3") != "<missing>");
}

TEST_CASE("melvoran.com answers --version and refuses a bad ID with 64, asking no one")
{
    const scratch_folder here;
    const std::wstring program = wide(given("program"));
    const finished version = run(program, L"--version", here.path());
    CHECK(version.status == 0);
    CHECK(version.out.starts_with("melvoran "));

    const finished wrong = run(program, L"--song 12ab", here.path());
    CHECK(wrong.status == 64);
    CHECK(wrong.out.empty());
    CHECK(entries(here.path()).empty());
}

TEST_CASE("melvoran.exe with arguments runs them as melvoran.com does and ends, its window never "
          "opened")
{
    const scratch_folder here;
    std::wstring program = wide(given("program"));
    program = program.substr(0, program.find_last_of(L'.')) + L".exe";
    const finished version = run(program, L"--version", here.path());
    CHECK(version.status == 0);
    CHECK(version.out.starts_with("melvoran "));

    const finished wrong = run(program, L"--song 12ab", here.path());
    CHECK(wrong.status == 64);
    CHECK(entries(here.path()).empty());
}

int main(int argc, char **argv)
{
    std::vector<char *> for_doctest = take_given(argc, argv);
    for (const char *name : {"ca", "music", "resolver", "program"})
        if (!has_given(name)) {
            std::fprintf(stderr,
                         "usage: %s ca=FILE music=PORT resolver=PORT program=FILE "
                         "[doctest options]\n",
                         argv[0]);
            return 2;
        }
    doctest::Context context(static_cast<int>(for_doctest.size()), for_doctest.data());
    return context.run();
}
