// The command line through the program's own code in a child process, against the fake
// services, with no display: the runs of several arguments, the exit statuses, what it prints
// to a pipe and to a pseudo-terminal, and the stopping signals.

#include "support/fake_service.h"
#include "support/replies.h"
#include "support/scratch_folder.h"

#include <doctest/doctest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string two_tracks = R"([{"name":"晴天","id":1},{"name":"七里香","id":2}])";

// 叶惠美 as /api/album/ answers: two tracks, one of them also on the playlist.
const std::string album_reply =
    R"({"code":200,"songs":[{"name":"以父之名","id":3,"ar":[{"name":"周杰伦"}],"no":1},)"
    R"({"name":"晴天","id":1,"ar":[{"name":"周杰伦"}],"no":3}],)"
    R"("album":{"name":"叶惠美","artist":{"name":"周杰伦"}}})";

struct finished {
    int status = -1;
    std::string out;
    std::string err;
};

std::string file_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> listing(const fs::path &folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int exit_status_of(int wait_status)
{
    REQUIRE(WIFEXITED(wait_status));
    return WEXITSTATUS(wait_status);
}

// The two fake services, a working directory for the child, and the child's runs in it.
struct command_line_world {
    scratch_folder here;
    fake_service music;
    fake_service resolver;
    int resolver_port = resolver.endpoint().port;

    fs::path save_folder() const { return here.path() / fs::path(u8"网易云音乐"); }

    std::vector<std::string> child_arguments(const std::vector<std::string> &arguments) const
    {
        std::vector<std::string> all{COMMAND_LINE_RUNS, std::to_string(music.endpoint().port),
                                     std::to_string(resolver_port), test_cert("ca.pem")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }

    // In the child: into the working directory, then the program.
    [[noreturn]] void become_child(const std::vector<std::string> &arguments) const
    {
        if (::chdir(here.path().c_str()) != 0)
            ::_exit(127);
        std::vector<std::string> all = child_arguments(arguments);
        std::vector<char *> argv;
        argv.reserve(all.size() + 1);
        for (std::string &argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    // Started with its output into files, its standard input from `input`.
    pid_t start(const std::vector<std::string> &arguments, const std::string &input = {}) const
    {
        {
            std::ofstream(here.path() / "stdin.txt", std::ios::binary) << input;
        }
        const pid_t child = ::fork();
        REQUIRE(child >= 0);
        if (child == 0) {
            const auto into = [this](const char *name, int descriptor, bool out) {
                const int file = out ? ::creat((here.path() / name).c_str(), 0600)
                                     : ::open((here.path() / name).c_str(), O_RDONLY);
                if (file < 0 || ::dup2(file, descriptor) < 0)
                    ::_exit(127);
                ::close(file);
            };
            into("stdin.txt", STDIN_FILENO, false);
            into("stdout.txt", STDOUT_FILENO, true);
            into("stderr.txt", STDERR_FILENO, true);
            become_child(arguments);
        }
        return child;
    }

    finished wait(pid_t child) const
    {
        int wait_status = 0;
        REQUIRE(::waitpid(child, &wait_status, 0) == child);
        return {exit_status_of(wait_status), file_text(here.path() / "stdout.txt"),
                file_text(here.path() / "stderr.txt")};
    }

    finished run(const std::vector<std::string> &arguments, const std::string &input = {}) const
    {
        return wait(start(arguments, input));
    }
};

// The lines of what was printed.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST_CASE("a playlist link and an album link in one call go into --folder, and a rerun fetches "
          "nothing")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    world.music.server().Get("/api/album/18905", answer(album_reply));
    serve_audio(world.resolver);
    const scratch_folder elsewhere;

    const std::vector<std::string> arguments{"--folder", elsewhere.path().string(),
                                             "https://music.163.com/#/playlist?id=5",
                                             "https://music.163.com/#/album?id=18905"};
    const finished first = world.run(arguments);
    CHECK(first.status == 0);
    const fs::path saved = elsewhere.path() / fs::path(u8"网易云音乐");
    CHECK(listing(saved / fs::path(u8"小明")) ==
          std::vector<std::string>{"list.m3u8", "七里香.mp3", "晴天.mp3"});
    CHECK(listing(saved / fs::path(u8"周杰伦 - 叶惠美")) ==
          std::vector<std::string>{"以父之名.mp3", "叶惠美.m3u8", "晴天.mp3"});
    CHECK(file_text(saved / fs::path(u8"小明") / "晴天.mp3").ends_with(audio_for("1")));
    CHECK_FALSE(fs::exists(world.save_folder()));
    CHECK(world.resolver.requests().size() == 4);

    const finished again = world.run(arguments);
    CHECK(again.status == 0);
    CHECK(world.resolver.requests().size() == 4);
    CHECK(again.out.find("kept: 晴天.mp3\n") != std::string::npos);
    CHECK(again.out.find("saved: ") == std::string::npos);
}

TEST_CASE("not on a terminal: one line per song as it ends, and each run's final line")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail",
                             answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"七里香"}]})"));
    world.resolver.server().Get(
        "/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &response) {
            if (request.get_param_value("id") == "2")
                response.status = 404;
            else
                response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
        });

    const finished first = world.run({"5", "--song", "2"});
    CHECK(first.status == 1);
    CHECK(first.out == "saved: 晴天.mp3\n下载完成\n"
                       "failed: 七里香.mp3：未得到音频（HTTP 404）\n下载完成，1 首失败\n");

    SUBCASE("--quiet: the failures and the final lines only")
    {
        const finished quiet = world.run({"--quiet", "5", "--song", "2"});
        CHECK(quiet.status == 1);
        CHECK(quiet.out ==
              "下载完成\nfailed: 七里香.mp3：未得到音频（HTTP 404）\n下载完成，1 首失败\n");
    }
}

TEST_CASE("a file of links with comments, and standard input")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"稻香"}]})"));
    serve_audio(world.resolver);
    const std::string list = "# every night\n\n  https://music.163.com/#/playlist?id=5  \r\n"
                             "# a song by its link\nhttps://music.163.com/song?id=9\n";

    SUBCASE("a file")
    {
        std::ofstream(world.here / "links.txt", std::ios::binary) << list;
        CHECK(world.run({"--list", (world.here / "links.txt").string()}).status == 0);
    }
    SUBCASE("standard input")
    {
        CHECK(world.run({"--list", "-"}, list).status == 0);
    }
    CHECK(listing(world.save_folder()) == std::vector<std::string>{"小明", "稻香.mp3"});
    CHECK(listing(world.save_folder() / fs::path(u8"小明")).size() == 3);
    const auto looked_up = lookups(world.music);
    REQUIRE(looked_up.size() == 2);
    CHECK(looked_up[0].path == "/api/playlist/detail");
    CHECK(looked_up[1].path.starts_with("/api/song/detail"));
}

TEST_CASE("a wrong command line says what is wrong and exits with 64 before any request")
{
    struct wrong {
        std::vector<std::string> arguments;
        std::string said;
    };
    const std::vector<wrong> cases{
        {{"--frobnicate", "5"}, "melvoran: unknown option --frobnicate"},
        {{"5", "12ab"}, "melvoran: not a link or ID: 12ab"},
        {{"--name", "{artists}/{title}", "5"},
         "melvoran: the name pattern holds \"/\": names cannot choose folders"},
        {{"--name"}, "melvoran: option --name needs a value"},
        {{"--quiet"}, "melvoran: no link or ID given"},
        {{"--list", "/nonexistent/links.txt"}, "melvoran: cannot read the list"},
        {{"--folder", "/nonexistent/folder", "5"}, "melvoran: cannot use the folder"},
    };
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    serve_audio(world.resolver);
    for (const wrong &one : cases) {
        CAPTURE(one.arguments.front());
        const finished run = world.run(one.arguments);
        CHECK(run.status == 64);
        CHECK(run.err.starts_with(one.said));
        CHECK(run.out.empty());
    }
    CHECK(world.music.requests().empty());
    CHECK_FALSE(fs::exists(world.save_folder()));
}

TEST_CASE("a run that stops gives 2: after a fault of its own the next argument runs, after one "
          "that every run would meet the rest are not tried")
{
    command_line_world world;
    // Playlist 404 does not exist; 5 does.
    world.music.server().Get(
        "/api/playlist/detail", [](const httplib::Request &request, httplib::Response &response) {
            response.set_content(request.get_param_value("id") == "404"
                                     ? std::string(R"({"code":404,"msg":"no such playlist"})")
                                     : playlist_reply("小明", two_tracks),
                                 "application/json");
        });

    SUBCASE("a playlist that does not exist")
    {
        serve_audio(world.resolver);
        const finished run = world.run({"404", "5"});
        CHECK(run.status == 2);
        CHECK(lines_of(run.out).front() == "请输入有效的歌单ID或歌曲ID");
        CHECK(lines_of(run.out).back() == "下载完成");
        CHECK(listing(world.save_folder() / fs::path(u8"小明")).size() == 3);
    }
    SUBCASE("an unreachable audio service")
    {
        {
            const fake_service gone;
            world.resolver_port = gone.endpoint().port;
        }
        const finished run = world.run({"5", "6"});
        CHECK(run.status == 2);
        CHECK(lines_of(run.out).back() == "下载中断：无法连接音频服务");
        CHECK(run.err.find("melvoran: run stopped: ") != std::string::npos);
        // The second playlist was never looked up.
        REQUIRE(lookups(world.music).size() == 1);
        CHECK(lookups(world.music)[0].target.find("id=5") != std::string::npos);
    }
}

TEST_CASE("on a pseudo-terminal the line is rewritten in place and ends with the final status")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    serve_audio(world.resolver);

    int terminal = -1;
    winsize size{};
    size.ws_col = 60;
    size.ws_row = 24;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    REQUIRE(child >= 0);
    if (child == 0)
        world.become_child({"5"});
    std::string shown;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(terminal, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) // EIO once the child's side is closed
            break;
        shown.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int wait_status = 0;
    REQUIRE(::waitpid(child, &wait_status, 0) == child);
    CHECK(exit_status_of(wait_status) == 0);
    CAPTURE(shown);

    // No per-song lines, a line drawn with its title, counter and bar, and the final status on
    // the cleared line, the terminal's own line end after it.
    CHECK(shown.find("saved: ") == std::string::npos);
    CHECK(shown.find("\r\x1b[K小明 的歌单  ") != std::string::npos);
    CHECK(shown.find("/2  [") != std::string::npos);
    CHECK(shown.ends_with("\r\x1b[K下载完成\r\n"));
}

// One song whose audio's start comes, then nothing more until the client is gone; the signal
// once it is in transfer.
finished stopped_in_transfer(int signal_number)
{
    command_line_world world;
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"晴天"}]})"));
    std::atomic<bool> asked{false};
    world.resolver.server().Get(
        "/API/wyy/api.php", [&asked](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(
                1 << 20, "audio/mpeg",
                [&asked](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                    if (offset == 0) {
                        const std::string start = audio_for("1");
                        asked = true;
                        return sink.write(start.data(), start.size());
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return sink.is_writable();
                });
        });

    const pid_t child = world.start({"--song", "1"});
    for (int waited = 0; !asked && waited < 500; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    REQUIRE(asked);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    REQUIRE(::kill(child, signal_number) == 0);
    finished run = world.wait(child);
    // No stray file, no half song.
    CHECK(listing(world.save_folder()).empty());
    return run;
}

TEST_CASE("SIGINT and SIGTERM during a transfer end the run as a window's close, with their status")
{
    struct stopping {
        int signal_number;
        int status;
    };
    for (const stopping &one : {stopping{SIGINT, 130}, stopping{SIGTERM, 143}}) {
        CAPTURE(one.signal_number);
        const finished run = stopped_in_transfer(one.signal_number);
        CHECK(run.status == one.status);
        CHECK(lines_of(run.out) == std::vector<std::string>{"下载中断：已停止"});
        CHECK(run.err.find("melvoran: window closed, run ended") != std::string::npos);
    }
}

TEST_CASE("--name names new songs by the pattern; a rerun under another keeps the files it finds")
{
    command_line_world world;
    const std::string two_takes =
        R"([{"name":"晴天","id":1,"ar":[{"name":"周杰伦"}],"al":{"name":"叶惠美"},"no":3},)"
        R"({"name":"晴天/Live","id":2,"ar":[{"name":"周杰伦"}],"no":3})";
    std::atomic<bool> third_added{false};
    world.music.server().Get(
        "/api/playlist/detail", [&](const httplib::Request &, httplib::Response &response) {
            response.set_content(
                playlist_reply("小明",
                               two_takes + (third_added ? R"(,{"name":"七里香","id":3}])" : "]")),
                "application/json");
        });
    serve_audio(world.resolver);
    const fs::path folder = world.save_folder() / fs::path(u8"小明");

    CHECK(world.run({"--name", "{track} {artists} - {title}", "5"}).status == 0);
    // Two songs giving one name are numbered as any.
    CHECK(listing(folder) == std::vector<std::string>{"03 周杰伦 - 晴天 (2).mp3",
                                                      "03 周杰伦 - 晴天.mp3", "list.m3u8"});

    third_added = true;
    const finished again = world.run({"--name", "{id}_{title}", "5"});
    CHECK(again.status == 0);
    CHECK(listing(folder) == std::vector<std::string>{"03 周杰伦 - 晴天 (2).mp3",
                                                      "03 周杰伦 - 晴天.mp3", "3_七里香.mp3",
                                                      "list.m3u8"});
    CHECK(world.resolver.requests().size() == 3);
}

TEST_CASE("the next argument's run waits out the wait the service asked of the run before")
{
    command_line_world world;
    std::string refusal;
    SUBCASE("HTTP 429")
    {
        refusal = "429";
    }
    SUBCASE("code 406")
    {
        refusal = "406";
    }
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"七里香"}]})"));
    world.music.server().Get("/api/song/lyric",
                             [&](const httplib::Request &, httplib::Response &response) {
                                 response.set_header("Retry-After", "1");
                                 if (refusal == "429")
                                     response.status = 429;
                                 else
                                     response.set_content(R"({"code":406})", "application/json");
                             });
    serve_audio(world.resolver);

    const finished both = world.run({"--song", "2", "--song", "3"});
    CHECK(both.status == 0);
    // The first run's lyrics were refused their three times, the last refusal asking for a
    // second as the others did: the second run's lookup waited for it.
    const std::vector<fake_service::seen> asked = world.music.requests();
    const auto second_lookup = std::find_if(asked.begin(), asked.end(), [](const auto &request) {
        return request.path == "/api/song/detail/" &&
               request.target.find("id=3&") != std::string::npos;
    });
    REQUIRE(second_lookup != asked.end());
    const auto first_lyrics = std::count_if(asked.begin(), second_lookup, [](const auto &request) {
        return request.path == "/api/song/lyric";
    });
    REQUIRE(first_lyrics == 3);
    const auto last_refused = std::prev(second_lookup);
    REQUIRE(last_refused->path == "/api/song/lyric");
    CHECK(second_lookup->at - last_refused->at >= std::chrono::seconds(1));
}
