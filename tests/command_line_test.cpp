// The command line through the program's own code in a child process, against the fake
// services, with no display: the runs of several arguments, the exit statuses, what it prints
// to a pipe and to a pseudo-terminal, and the stopping signals.

#include "support/bound_port.h"
#include "support/fake_service.h"
#include "support/mpeg_frames.h"
#include "support/radio_replies.h"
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
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tracks alone, for playlist_reply to wrap with an owner's name. The ids matter beyond the
// reply: the resolver is asked for audio by them, and audio_for("1") is what the tests expect at
// the end of 晴天.mp3.
const std::string two_tracks = R"([{"name":"晴天","id":1},{"name":"七里香","id":2}])";

// 叶惠美 as /api/album/ answers: two tracks, one of them also on the playlist.
const std::string album_reply =
    R"({"code":200,"songs":[{"name":"以父之名","id":3,"ar":[{"name":"周杰伦"}],"no":1},)"
    R"({"name":"晴天","id":1,"ar":[{"name":"周杰伦"}],"no":3}],)"
    R"("album":{"name":"叶惠美","artist":{"name":"周杰伦"}}})";

// The -1 is no status a child can exit with, as those run from 0 to 255, so a result that was not
// filled in matches no expectation. For a run on a pseudo-terminal `err` stays empty, since both
// streams arrive in `out`.
struct finished {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as empty text instead of failing. printed() relies on that
// when it looks before the child has made its output file, and wait() when standard output went to
// a descriptor of the test's own.
std::string file_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder that does not exist lists as empty, so a check for no files holds whether or not the
// run got as far as making it. The names are sorted by their bytes, as a directory is read in no
// fixed order: "list.m3u8" comes before the Chinese names. Subfolders appear by name and are not
// entered.
std::vector<std::string> listing(const fs::path &folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A child killed by a signal fails the test here, as it has no exit status. The 130, 141 and 143
// expected further down are therefore statuses the program itself exits with after it has handled
// the signal, not a shell's reading of its death.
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
    // Initialised from `resolver`, so it has to be declared after it. It is a plain copy of the
    // port and not a constant: a test can set another before start() to send the child to a
    // different port while `resolver` stays as it is.
    int resolver_port = resolver.endpoint().port;

    // Where songs go when no --folder is given, as become() makes the scratch folder the child's
    // working directory. This only builds the path; the folder exists once a run has made it.
    fs::path save_folder() const { return here.path() / fs::path(u8"网易云音乐"); }

    // The child's program and arguments, made before the fork: a child of a process with
    // threads may only make async-signal-safe calls, as an allocation may wait for a lock
    // another thread held at the fork.
    struct prepared_child {
        // `argv` points into the strings of `all`, so neither may change once it is filled. The
        // struct is handed on by unique_ptr, which keeps the strings at one address; a copy's argv
        // would still point into the first one's strings.
        std::string folder;
        std::vector<std::string> all;
        std::vector<char *> argv;

        // In the child: into the working directory, then the program.
        [[noreturn]] void become() const
        {
            // 127 is what a shell gives for a command it cannot start, and no test expects it, so
            // a failed start cannot pass for a result. _exit rather than exit: the child holds
            // copies of the test's stdio buffers and exit handlers, which would otherwise be
            // flushed and run a second time.
            if (::chdir(folder.c_str()) != 0)
                ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    };

    std::unique_ptr<prepared_child> prepared(const std::vector<std::string> &arguments) const
    {
        auto child = std::make_unique<prepared_child>();
        child->folder = here.path().string();
        // The child is told first how to reach the fakes: the music port, the resolver port and
        // the certificate of the test authority. The arguments under test follow, so they begin at
        // the fifth entry of argv.
        child->all = {COMMAND_LINE_RUNS, std::to_string(music.endpoint().port),
                      std::to_string(resolver_port), test_cert("ca.pem")};
        child->all.insert(child->all.end(), arguments.begin(), arguments.end());
        child->argv.reserve(child->all.size() + 1);
        // Only now, with `all` complete, are the pointers taken. A string added later could move
        // the others to new storage, and a short string keeps its characters inside itself, so its
        // pointer would be left behind.
        for (std::string &argument : child->all)
            child->argv.push_back(argument.data());
        // execv finds the end of the arguments by this null pointer.
        child->argv.push_back(nullptr);
        return child;
    }

    // Started with its output into files, or its standard output into `standard_output`, its
    // standard input from `input`; SIGPIPE as a shell leaves it.
    pid_t start(const std::vector<std::string> &arguments, const std::string &input = {},
                int standard_output = -1) const
    {
        {
            // The unnamed stream is destroyed at the end of its statement, which flushes and
            // closes the file, so the child finds all of the input there. With no input given the
            // file is empty, and a child that reads it meets the end at once instead of waiting on
            // the tester's terminal.
            std::ofstream(here.path() / "stdin.txt", std::ios::binary) << input;
        }
        const auto program = prepared(arguments);
        // The paths are absolute and made into strings before the fork; the child then only
        // borrows their c_str(), which allocates nothing.
        const std::string in = (here.path() / "stdin.txt").string();
        const std::string out = (here.path() / "stdout.txt").string();
        const std::string err = (here.path() / "stderr.txt").string();
        const pid_t child = ::fork();
        REQUIRE(child >= 0);
        if (child == 0) {
            const auto into = [](const std::string &path, int descriptor, bool writing) {
                // creat empties a file that is already there, so a second run in the same world
                // does not see the output of the first. The mode lets the test, running as the
                // same user, read it back.
                const int file =
                    writing ? ::creat(path.c_str(), 0600) : ::open(path.c_str(), O_RDONLY);
                if (file < 0 || ::dup2(file, descriptor) < 0)
                    ::_exit(127);
                ::close(file);
            };
            into(in, STDIN_FILENO, false);
            // With a descriptor passed in, stdout.txt is not touched. What wait() then returns as
            // `out` says nothing about this run, and the tests that do so look at the status,
            // stderr and the folder instead.
            if (standard_output < 0)
                into(out, STDOUT_FILENO, true);
            else if (::dup2(standard_output, STDOUT_FILENO) < 0)
                ::_exit(127);
            into(err, STDERR_FILENO, true);
            ::signal(SIGPIPE, SIG_DFL);
            program->become();
        }
        return child;
    }

    // To be called once for each start(), as waitpid takes the child away. The files are read only
    // after the child has ended, so they are complete; and since they are files, a child that
    // prints a lot never blocks on a pipe nobody reads. There is no time limit here: a child that
    // hangs hangs the test.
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
    // A last line counts the same with or without its line end, so "a\nb" and "a\nb\n" both give
    // two lines. A test that cares about the final newline compares the raw text instead.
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
    // Each argument gets its own folder under the one named by --folder: the playlist's is named
    // by its owner, the album's by artist and title.
    CHECK(listing(saved / fs::path(u8"小明")) ==
          std::vector<std::string>{"list.m3u8", "七里香.mp3", "晴天.mp3"});
    CHECK(listing(saved / fs::path(u8"周杰伦 - 叶惠美")) ==
          std::vector<std::string>{"以父之名.mp3", "叶惠美.m3u8", "晴天.mp3"});
    // Only the end of the file is compared, since the program may put a tag ahead of the audio.
    // The bytes differ by id, so this also shows that the right song is behind the name.
    CHECK(file_text(saved / fs::path(u8"小明") / "晴天.mp3").ends_with(audio_for("1")));
    CHECK_FALSE(fs::exists(world.save_folder()));
    // Two songs of the playlist and two of the album. The song with id 1 is in both and is fetched
    // twice, once for each folder, so the total is four and not three.
    CHECK(world.resolver.requests().size() == 4);

    const finished again = world.run(arguments);
    CHECK(again.status == 0);
    // requests() counts from the start of the world, so an unchanged four means that the second
    // run asked for no audio at all.
    CHECK(world.resolver.requests().size() == 4);
    CHECK(again.out.find("kept: 晴天.mp3\n") != std::string::npos);
    CHECK(again.out.find("saved: ") == std::string::npos);
}

TEST_CASE("not on a terminal: a heading for each argument, one line per song as it ends, and each "
          "run's final line with its counts")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail",
                             answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"七里香"}]})"));
    // Song 2 is refused and every other id gets its audio, so the first argument succeeds and the
    // second fails within one call. The call as a whole then exits with 1, whichever argument
    // failed.
    world.resolver.server().Get(
        "/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &response) {
            if (request.get_param_value("id") == "2")
                response.status = 404;
            else
                response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
        });

    const finished first = world.run({"5", "--song", "2"});
    CHECK(first.status == 1);
    // The whole output can be compared as one text because each run has a single song; with two,
    // their lines could come in either order. The heading starts with the argument as typed, and a
    // lone song goes straight into the save folder without a folder of its own.
    CHECK(first.out == "5: 小明 的歌单, 1 song, into 网易云音乐/小明\n"
                       "saved: 晴天.mp3\n"
                       "下载完成 (1 saved, 0 kept, 0 failed)\n"
                       "2: 七里香, 1 song, into 网易云音乐\n"
                       "failed: 七里香.mp3：未得到音频（HTTP 404）\n"
                       "下载完成，1 首失败 (0 saved, 0 kept, 1 failed)\n");
    // The full reason and the lyrics' trouble, in words, on stderr.
    CHECK(first.err.find("melvoran: 七里香.mp3 not saved: ") != std::string::npos);
    // Lyrics that cannot be had are reported here only: the song still counts as saved, and its
    // run ends with 0 failed.
    CHECK(first.err.find("melvoran: could not get the lyrics of song 1: status 404\n") !=
          std::string::npos);

    SUBCASE("--quiet: the headings, the failures once and the final lines only")
    {
        // Into a folder of its own, so that its song is fetched, with its lyrics, again.
        const scratch_folder elsewhere;
        const finished quiet =
            world.run({"--quiet", "--folder", elsewhere.path().string(), "5", "--song", "2"});
        CHECK(quiet.status == 1);
        CHECK(quiet.out == "5: 小明 的歌单, 1 song, into 网易云音乐/小明\n"
                           "下载完成 (1 saved, 0 kept, 0 failed)\n"
                           "2: 七里香, 1 song, into 网易云音乐\n"
                           "failed: 七里香.mp3：未得到音频（HTTP 404）\n"
                           "下载完成，1 首失败 (0 saved, 0 kept, 1 failed)\n");
        // The failure has been told on standard output, so with --quiet stderr neither repeats it
        // at length nor mentions the lyrics.
        CHECK(quiet.err.find("not saved") == std::string::npos);
        CHECK(quiet.err.find("lyrics") == std::string::npos);
    }
}

TEST_CASE("a file of links with comments, and standard input")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"稻香"}]})"));
    serve_audio(world.resolver);
    // The "#" inside the playlist link must survive, as only a line that begins with one is a
    // comment. The spaces and the "\r" around that link have to go before it is read.
    const std::string list = "# every night\n\n  https://music.163.com/#/playlist?id=5  \r\n"
                             "# a song by its link\nhttps://music.163.com/song?id=9\n";

    // doctest runs the whole case again for each SUBCASE, so every source of the list gets a fresh
    // world, and the checks after the last of them hold for each in turn.
    SUBCASE("a file")
    {
        std::ofstream(world.here / "links.txt", std::ios::binary) << list;
        CHECK(world.run({"--list", (world.here / "links.txt").string()}).status == 0);
    }
    SUBCASE("a file Notepad wrote, beginning with a BOM")
    {
        std::ofstream(world.here / "links.txt", std::ios::binary) << "\xEF\xBB\xBF" << list;
        CHECK(world.run({"--list", (world.here / "links.txt").string()}).status == 0);
    }
    SUBCASE("a file PowerShell 5.1 wrote, UTF-16 with its BOM")
    {
        // A zero byte after each byte makes UTF-16 little-endian, "h" becoming 68 00. That works
        // because the list is plain ASCII; a character beyond it would need a real conversion.
        std::string utf16 = "\xFF\xFE";
        for (const char byte : list)
            utf16 += std::string{byte, '\0'};
        std::ofstream(world.here / "links.txt", std::ios::binary) << utf16;
        CHECK(world.run({"--list", (world.here / "links.txt").string()}).status == 0);
    }
    SUBCASE("standard input")
    {
        CHECK(world.run({"--list", "-"}, list).status == 0);
    }
    CHECK(listing(world.save_folder()) == std::vector<std::string>{"小明", "稻香.mp3"});
    // Two songs and the playlist's own list file.
    CHECK(listing(world.save_folder() / fs::path(u8"小明")).size() == 3);
    // The order matters as well as the number: the lines of a list are run from top to bottom, the
    // playlist before the song.
    const auto looked_up = lookups(world.music);
    REQUIRE(looked_up.size() == 2);
    CHECK(looked_up[0].path == "/api/playlist/detail");
    CHECK(looked_up[1].path.starts_with("/api/song/detail"));
}

TEST_CASE("--radio makes a bare number a radio's ID: its programs into the radio's folder, under "
          "the number as typed")
{
    command_line_world world;
    // A program's own id is not the id of its audio. The resolver is asked for mainTrackId, so 902
    // must end up holding the audio of 302, and serialNum gives the "002" in front of the name.
    const std::string programs =
        R"([{"id":901,"name":"第一期","serialNum":1,"mainTrackId":301,)"
        R"("radio":{"id":77,"name":"深夜电台","radioFeeType":0},"dj":{"nickname":"小明"}},)"
        R"({"id":902,"name":"第二期","serialNum":2,"mainTrackId":302,)"
        R"("radio":{"id":77,"name":"深夜电台","radioFeeType":0},"dj":{"nickname":"小明"}}])";
    world.music.server().Get(
        "/api/dj/program/byradio",
        answer(R"({"code":200,"count":2,"more":false,"programs":)" + programs + "}"));
    serve_audio(world.resolver);

    const finished run = world.run({"--radio", "77"});
    CHECK(run.status == 0);
    const std::vector<std::string> lines = lines_of(run.out);
    // The heading, two songs and the final line. The songs may end in either order, so only the
    // first and the last line are compared by position.
    REQUIRE(lines.size() == 4);
    CHECK(lines[0] == "77: 小明 的电台《深夜电台》, 2 songs, into 网易云音乐/小明 - 深夜电台");
    CHECK(lines[3] == "下载完成 (2 saved, 0 kept, 0 failed)");
    const fs::path folder = world.save_folder() / fs::path(u8"小明 - 深夜电台");
    CHECK(listing(folder) ==
          std::vector<std::string>{"001 - 第一期.mp3", "002 - 第二期.mp3", "深夜电台.m3u8"});
    CHECK(file_text(folder / fs::path(u8"002 - 第二期.mp3")).ends_with(audio_for("302")));
    const auto looked_up = lookups(world.music);
    REQUIRE_FALSE(looked_up.empty());
    // The "&" closes the number, so that a longer one such as 770 would not match.
    CHECK(looked_up[0].target.find("radioId=77&") != std::string::npos);
}

// A listener's library of three playlists: their liked songs (晴天, and 七里香, whose audio the
// resolver has unless it is `without_qilixiang`), one that cannot be had and one they collected.
void serve_library(command_line_world &world, bool without_qilixiang)
{
    // 13 belongs to another owner, so its song goes into a second folder. 12 is listed here, but
    // the detail route below answers it with code 404, as it does every id except 11 and 13.
    world.music.server().Get(
        "/api/user/playlist",
        answer(
            R"({"code":200,"more":false,"playlist":[)"
            R"({"id":11,"name":"小明喜欢的音乐","specialType":5,"creator":{"nickname":"小明"}},)"
            R"({"id":12,"name":"私密歌单","creator":{"nickname":"小明"}},)"
            R"({"id":13,"name":"收藏的歌单","subscribed":true,"creator":{"nickname":"小红"}}]})"));
    world.music.server().Get("/api/playlist/detail", [](const httplib::Request &request,
                                                        httplib::Response &response) {
        const std::string id = request.get_param_value("id");
        response.set_content(id == "11"   ? playlist_reply("小明", two_tracks)
                             : id == "13" ? playlist_reply("小红", R"([{"name":"稻香","id":3}])")
                                          : std::string(R"({"code":404})"),
                             "application/json");
    });
    // The flag is captured by value, because the handler goes on running on the server's thread
    // after this function has returned.
    world.resolver.server().Get(
        "/API/wyy/api.php",
        [without_qilixiang](const httplib::Request &request, httplib::Response &response) {
            if (without_qilixiang && request.get_param_value("id") == "2")
                response.status = 404;
            else
                response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
        });
}

TEST_CASE("--user: a listener's library, each playlist with its heading and its end line, one "
          "that cannot be had failing alone, and the last line counting the whole library")
{
    command_line_world world;
    serve_library(world, false);

    const finished run = world.run({"--user", "9"});
    // A playlist failing alone fails the run as a song would.
    CHECK(run.status == 1);
    std::vector<std::string> lines = lines_of(run.out);
    std::vector<std::string> songs;
    // The songs of one playlist end in any order, while headings and end lines have a fixed one.
    // So the song lines are moved out and sorted, and what stays is compared line by line.
    // remove_if, which does the work, may copy the predicate; the capture by reference makes all
    // copies fill the same vector.
    std::erase_if(lines, [&songs](const std::string &line) {
        const bool of_a_song = line.starts_with("saved: ") || line.starts_with("failed: ");
        if (of_a_song)
            songs.push_back(line);
        return of_a_song;
    });
    // Each playlist has its own end line, and the last line adds them up: 2 and 1 give 3 saved.
    // The playlist that could not be had counts as a playlist and not as a song, hence "0 failed"
    // beside it.
    CHECK(lines == std::vector<std::string>{
                       "1/3 个歌单: 小明喜欢的音乐",
                       "9: 小明 的歌单, 2 songs, into 网易云音乐/小明",
                       "下载完成 (2 saved, 0 kept, 0 failed)",
                       "2/3 个歌单: 私密歌单",
                       "无法获取歌单（不存在或未公开）",
                       "3/3 个歌单: 收藏的歌单",
                       "9: 小红 的歌单, 1 song, into 网易云音乐/小红",
                       "下载完成 (1 saved, 0 kept, 0 failed)",
                       "下载完成，1 个歌单失败 (3 saved, 0 kept, 0 failed)",
                   });
    std::sort(songs.begin(), songs.end());
    CHECK(songs ==
          std::vector<std::string>{"saved: 七里香.mp3", "saved: 晴天.mp3", "saved: 稻香.mp3"});
    CHECK(listing(world.save_folder() / fs::path(u8"小红")) ==
          std::vector<std::string>{"list.m3u8", "稻香.mp3"});
}

TEST_CASE("a wrong command line says what is wrong and exits with 64 before any request")
{
    struct wrong {
        std::vector<std::string> arguments;
        std::string said;
    };
    // In the second case the good "5" comes before the bad "12ab", and still nothing may be asked
    // of the music service: all the arguments are checked before the first of them is run.
    const std::vector<wrong> cases{
        {{"--frobnicate", "5"}, "melvoran: unknown option --frobnicate"},
        {{"5", "12ab"}, "melvoran: not a link or ID: 12ab"},
        {{"--name", "{artists}/{title}", "5"},
         "melvoran: the name pattern holds \"/\": names cannot choose folders"},
        {{"--name"}, "melvoran: option --name needs a value"},
        {{"--quiet"}, "melvoran: no link or ID given"},
        {{"--list", "/nonexistent/links.txt"}, "melvoran: cannot read the list"},
    };
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    serve_audio(world.resolver);
    for (const wrong &one : cases) {
        CAPTURE(one.arguments.front());
        const finished run = world.run(one.arguments);
        // 64 is EX_USAGE of sysexits.h, kept apart from 1 for failed songs and 2 for runs that
        // stopped.
        CHECK(run.status == 64);
        CHECK(run.err.starts_with(one.said));
        CHECK(run.out.empty());
    }
    // Checked once after the loop, as all the cases share one world and its requests add up.
    CHECK(world.music.requests().empty());
    CHECK_FALSE(fs::exists(world.save_folder()));
}

TEST_CASE("output that cannot be written: a full disk says so on stderr and exits with 3, the "
          "songs saved; a reader gone ends the run as a signal does, nothing half-written")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    serve_audio(world.resolver);
    const fs::path folder = world.save_folder() / fs::path(u8"小明");

    SUBCASE("> /dev/full")
    {
        // Linux's /dev/full can be opened for writing, but each write to it fails with ENOSPC,
        // which stands in for a full disk without filling one.
        const int full = ::open("/dev/full", O_WRONLY);
        REQUIRE(full >= 0);
        const finished run = world.wait(world.start({"5"}, {}, full));
        ::close(full);
        CHECK(run.status == 3);
        CHECK(run.err.find("melvoran: cannot write standard output: No space left on device\n") !=
              std::string::npos);
        // A report that cannot be printed does not undo the download: both songs and the list are
        // there although the exit status is 3.
        CHECK(listing(folder) == std::vector<std::string>{"list.m3u8", "七里香.mp3", "晴天.mp3"});
    }
    SUBCASE("| head -1, its reader gone")
    {
        std::array<int, 2> ends{};
        // The read end is closed before the child is forked, so no process holds it, and the
        // child's first write to the pipe raises SIGPIPE instead of waiting in the buffer. start()
        // has put that signal back to its default, in case the test itself was run with it
        // ignored.
        REQUIRE(::pipe(ends.data()) == 0);
        ::close(ends[0]);
        const finished run = world.wait(world.start({"5"}, {}, ends[1]));
        ::close(ends[1]);
        // 128 and the 13 of SIGPIPE, given by the program's own exit.
        CHECK(run.status == 141);
        CHECK(run.err.find("melvoran: stopped by SIGPIPE") != std::string::npos);
        // Only whole songs, if any, and no temporary.
        for (const std::string &name : listing(folder)) {
            CAPTURE(name);
            CHECK((name == "晴天.mp3" || name == "七里香.mp3" || name == "list.m3u8"));
        }
    }
}

TEST_CASE("--folder that does not exist is made with its parents; one that cannot be made exits "
          "with 2 and the reason before any request")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    serve_audio(world.resolver);
    const fs::path made = world.here.path() / "new" / "deeper";

    CHECK(world.run({"--folder", made.string(), "5"}).status == 0);
    CHECK(listing(made / fs::path(u8"网易云音乐") / fs::path(u8"小明")).size() == 3);

    // A regular file in the place of a parent folder gives ENOTDIR for every user, whereas a
    // folder without write permission would not stop a test run as root.
    std::ofstream(world.here / "a file", std::ios::binary) << "not a folder";
    // The first run in this world has already asked the service, so the check compares with this
    // count and not with zero.
    const std::size_t asked_before = world.music.requests().size();
    const finished refused = world.run({"--folder", (world.here / "a file" / "x").string(), "5"});
    CHECK(refused.status == 2);
    CHECK(refused.err.starts_with("melvoran: cannot use the folder " +
                                  (world.here / "a file" / "x").string() + ": "));
    CHECK(refused.err.find("Not a directory") != std::string::npos);
    CHECK(world.music.requests().size() == asked_before);
}

TEST_CASE("the program without arguments and without a display says so and exits with 64")
{
    const scratch_folder here;
    // The environment without them, and the paths, made before the fork.
    std::vector<std::string> kept;
    // QT_QPA_PLATFORM has to go as well as the two display variables: set to "offscreen", as test
    // machines often have it, it would let Qt start without a display. The environment itself is
    // left alone, as the rest of the tests share it.
    for (char **variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            kept.emplace_back(entry);
    }
    // As with argv in prepared(), the pointers are taken once `kept` is complete, and a null
    // pointer ends the array for execve.
    std::vector<char *> environment;
    environment.reserve(kept.size() + 1);
    for (std::string &entry : kept)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    const std::string err_path = (here.path() / "stderr.txt").string();
    // The array for execve wants char pointers that are not const, so the path is held in a string
    // of its own. This is the program itself and not the one the other tests start with the fakes'
    // ports.
    std::string program = MELVORAN_PROGRAM;
    std::array<char *, 2> argv{program.data(), nullptr};
    const pid_t child = ::fork();
    REQUIRE(child >= 0);
    if (child == 0) {
        const int err = ::creat(err_path.c_str(), 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), environment.data());
        ::_exit(127);
    }
    int wait_status = 0;
    REQUIRE(::waitpid(child, &wait_status, 0) == child);
    CHECK(exit_status_of(wait_status) == 64);
    CHECK(file_text(here.path() / "stderr.txt")
              .starts_with("melvoran: the window needs a display, and none is set"));
}

TEST_CASE("a run that stops gives 2: after a fault of its own the next argument runs, after one "
          "that every run would meet the rest are not tried")
{
    command_line_world world;
    // Playlist 404 does not exist; 5 does.
    world.music.server().Get(
        "/api/playlist/detail", [](const httplib::Request &request, httplib::Response &response) {
            // The refusal is in the body's code, while HTTP itself reports success, so the run has
            // to read the reply to know that the playlist does not exist.
            response.set_content(request.get_param_value("id") == "404"
                                     ? std::string(R"({"code":404,"msg":"no such playlist"})")
                                     : playlist_reply("小明", two_tracks),
                                 "application/json");
        });

    SUBCASE("a playlist, an album and a listener that do not exist, each named")
    {
        world.music.server().Get("/api/album/9999",
                                 answer(R"({"code":404,"msg":"no such album"})"));
        world.music.server().Get("/api/user/playlist", answer(R"({"code":404})"));
        serve_audio(world.resolver);
        const finished run = world.run(
            {"404", "https://music.163.com/#/album?id=9999", "--user", "77", "--playlist", "5"});
        // The last argument succeeds and the status is still 2: a later success does not cover an
        // earlier run that stopped.
        CHECK(run.status == 2);
        const std::vector<std::string> lines = lines_of(run.out);
        // Three lines for what was not found, then the heading of 5, its two songs and its final
        // line.
        REQUIRE(lines.size() == 7);
        CHECK(lines[0] == "没有找到歌单 404");
        CHECK(lines[1] == "没有找到专辑 9999");
        CHECK(lines[2] == "没有找到用户 77");
        CHECK(lines.back() == "下载完成 (2 saved, 0 kept, 0 failed)");
        CHECK(listing(world.save_folder() / fs::path(u8"小明")).size() == 3);
    }
    SUBCASE("an unreachable audio service")
    {
        // Only the audio side is gone; the music service still answers. Playlist 5 is therefore
        // looked up and gets its heading before the run breaks off, which is why the interruption
        // is the second line.
        const bound_port gone;
        world.resolver_port = gone.port();
        const finished run = world.run({"5", "6", "--song", "7"});
        CHECK(run.status == 2);
        const std::vector<std::string> lines = lines_of(run.out);
        REQUIRE(lines.size() == 4);
        // The "2 not tried" counts the songs of playlist 5; the two lines after it name whole
        // arguments.
        CHECK(lines[1] == "下载中断：无法连接音频服务 (0 saved, 0 kept, 0 failed, 2 not tried)");
        // The arguments after it, each named.
        CHECK(lines[2] == "not tried: 6");
        CHECK(lines[3] == "not tried: 7");
        CHECK(run.err.find("melvoran: run stopped: ") != std::string::npos);
        // The second playlist was never looked up.
        REQUIRE(lookups(world.music).size() == 1);
        CHECK(lookups(world.music)[0].target.find("id=5") != std::string::npos);
    }
}

// The child on a pseudo-terminal of that width: its exit status and all it showed there.
finished on_terminal(const command_line_world &world, const std::vector<std::string> &arguments,
                     unsigned short columns)
{
    // forkpty forks too, so the arguments are made ready before it, as in start(). It also gives
    // the child the terminal as standard input, output and error, which is why nothing is
    // redirected here.
    const auto program = world.prepared(arguments);
    int terminal = -1;
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    REQUIRE(child >= 0);
    if (child == 0)
        program->become();
    std::string shown;
    std::array<char, 4096> buffer{};
    for (;;) {
        // Read until the end before waiting for the child: the terminal's buffer is small, and a
        // child that fills it would block in its write while the test blocked in waitpid.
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
    return {exit_status_of(wait_status), shown, {}};
}

TEST_CASE("on a pseudo-terminal the line is rewritten in place under the run's heading and ends "
          "with the final status and counts")
{
    command_line_world world;
    world.music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", two_tracks)));
    serve_audio(world.resolver);

    const finished run = on_terminal(world, {"5"}, 60);
    CHECK(run.status == 0);
    const std::string &shown = run.out;
    CAPTURE(shown);

    // No per-song lines, the heading for good, a line drawn with its title, counter and bar,
    // and the final status on the cleared line, the terminal's own line end after it.
    CHECK(shown.find("saved: ") == std::string::npos);
    CHECK(shown.find("5: 小明 的歌单, 2 songs, into 网易云音乐/小明\r\n") != std::string::npos);
    // "\r" goes back to the start of the line and "\x1b[K" clears from there to its end, so a
    // shorter text leaves nothing of a longer one behind. The "\r\n" in the other checks comes
    // from the terminal, which turns each "\n" the child prints into that pair.
    CHECK(shown.find("\r\x1b[K小明 的歌单  ") != std::string::npos);
    CHECK(shown.find("/2  [") != std::string::npos);
    CHECK(shown.ends_with("\r\x1b[K下载完成 (2 saved, 0 kept, 0 failed)\r\n"));
}

TEST_CASE("on a pseudo-terminal a library's line shows which playlist runs before its songs' "
          "counter, under each playlist's heading")
{
    command_line_world world;
    serve_library(world, true);

    // 100 columns leave room for both counters and the bar; "3/3 个歌单 1/1" is the third of three
    // playlists and the first of its one song.
    const finished run = on_terminal(world, {"--user", "9"}, 100);
    CHECK(run.status == 1);
    const std::string &shown = run.out;
    CAPTURE(shown);
    CHECK(shown.find("\r\x1b[K1/3 个歌单: 小明喜欢的音乐\r\n") != std::string::npos);
    CHECK(shown.find("\r\x1b[K下载完成，1 首失败 (1 saved, 0 kept, 1 failed)\r\n") !=
          std::string::npos);
    CHECK(shown.find("\r\x1b[K3/3 个歌单: 收藏的歌单\r\n") != std::string::npos);
    CHECK(shown.find("小明 的歌单  1/3 个歌单 1/2  [") != std::string::npos);
    CHECK(shown.find("小红 的歌单  3/3 个歌单 1/1  [") != std::string::npos);
    // Song 2 has no audio here, so 晴天 and 稻香 are the 2 saved, song 2 is the 1 failed, and the
    // playlist that could not be had is counted in front on its own.
    CHECK(shown.ends_with(
        "\r\x1b[K下载完成，1 个歌单失败，1 首失败 (2 saved, 0 kept, 1 failed)\r\n"));
}

TEST_CASE("on a narrow pseudo-terminal a wait the music service asks for shows its seconds left")
{
    // A lookup asked to wait, and a song's lyrics.
    for (const std::string refused_path : {"/api/playlist/detail", "/api/song/lyric"}) {
        CAPTURE(refused_path);
        command_line_world world;
        std::atomic<bool> asked{false};
        // Makes a handler that refuses the first request to `refused_path` and otherwise gives
        // `reply`. Both routes are wrapped, and the path is compared before the flag is exchanged,
        // so a request to the other route does not use up the one refusal. The flag is atomic
        // because the server may answer on several threads.
        const auto refused_once = [&](std::string reply) {
            return [&asked, refused_path, reply = std::move(reply)](const httplib::Request &request,
                                                                    httplib::Response &response) {
                if (request.path == refused_path && !asked.exchange(true)) {
                    response.status = 429;
                    // Two seconds are enough to see the count go down: the texts for 2 and for 1
                    // must both have been drawn.
                    response.set_header("Retry-After", "2");
                    return;
                }
                response.set_content(reply, "application/json");
            };
        };
        world.music.server().Get(
            "/api/playlist/detail",
            refused_once(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
        world.music.server().Get("/api/song/lyric",
                                 refused_once(R"({"code":200,"lrc":{"lyric":"[00:01.00]la\n"}})"));
        serve_audio(world.resolver);

        // 40 columns: the bar is dropped for the wait, which fits.
        const finished run = on_terminal(world, {"5"}, 40);
        CHECK(run.status == 0);
        CAPTURE(run.out);
        CHECK(asked);
        CHECK(run.out.find("音乐服务请求频繁，等待 2 秒") != std::string::npos);
        CHECK(run.out.find("音乐服务请求频繁，等待 1 秒") != std::string::npos);
    }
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
            // A megabyte is announced and only the start of it sent, so the client has a transfer
            // open that cannot complete by itself.
            response.set_content_provider(
                1 << 20, "audio/mpeg",
                [&asked](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                    // Offset 0 is the first call. The later ones send nothing and return whether
                    // the client is still connected: true keeps the reply open, false ends it, and
                    // the 20 ms between them keep the thread from spinning.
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
    // Gives up after 500 turns of 10 ms, 5 s in all, so a child that never asks for the audio
    // fails the REQUIRE instead of hanging the test.
    for (int waited = 0; !asked && waited < 500; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    REQUIRE(asked);
    // `asked` is set just before the bytes are written, so the child gets a moment to receive
    // them; the signal is to arrive in the transfer and not ahead of it.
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
        std::string name;
    };
    // 128 and the signal's number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
    for (const stopping &one :
         {stopping{SIGINT, 130, "SIGINT"}, stopping{SIGTERM, 143, "SIGTERM"}}) {
        CAPTURE(one.signal_number);
        const finished run = stopped_in_transfer(one.signal_number);
        CHECK(run.status == one.status);
        // The song cut off counts as not tried and not as failed, so the user's own stop is not
        // reported as a fault of the song.
        CHECK(
            lines_of(run.out) ==
            std::vector<std::string>{"1: 晴天, 1 song, into 网易云音乐",
                                     "下载中断：已停止 (0 saved, 0 kept, 0 failed, 1 not tried)"});
        CHECK(run.err.find("melvoran: stopped by " + one.name + ", run ended after 0 of 1 songs") !=
              std::string::npos);
        CHECK(run.err.find("window closed") == std::string::npos);
    }
}

// Waits until what the child printed holds the text; false after 5 s.
bool printed(const command_line_world &world, const std::string &text)
{
    // The file is read afresh on each turn while the child still writes it, so a text is found
    // once the child has flushed it and not when it was merely printed into a buffer.
    for (int waited = 0; waited < 500; ++waited) {
        if (file_text(world.here.path() / "stdout.txt").find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_CASE("SIGINT with lyrics in transfer: a song all in is named, and the run's list is written "
          "once only lyrics remain")
{
    command_line_world world;
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"晴天"}]})"));
    world.music.server().Get("/api/playlist/detail",
                             answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
    std::atomic<bool> released{false};
    std::atomic<bool> all_sent{false};
    const std::string audio = audio_for("1");
    world.resolver.server().Get(
        "/API/wyy/api.php", [&](const httplib::Request &, httplib::Response &response) {
            // The length announced is that of the audio, and one write sends all of it. `all_sent`
            // is set from the result of that write, so it tells that the server has handed
            // everything over, not yet that the child has read it.
            response.set_content_provider(audio.size(), "audio/mpeg",
                                          [&](std::size_t, std::size_t, httplib::DataSink &sink) {
                                              all_sent = sink.write(audio.data(), audio.size());
                                              return all_sent.load();
                                          });
        });

    SUBCASE("the song's audio all in, its lyric reply held")
    {
        world.music.server().Get("/api/song/lyric",
                                 [&](const httplib::Request &, httplib::Response &response) {
                                     // Holds the lyric reply back until `released`, or for 5 s at
                                     // most, so that the lyrics are still outstanding when the
                                     // signal comes.
                                     for (int i = 0; i < 500 && !released; ++i)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                     response.status = 404;
                                 });
        const pid_t child = world.start({"--song", "1"});
        for (int waited = 0; !all_sent && waited < 500; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        REQUIRE(all_sent);
        // Time for the run to read it, well within the 3 s its tag waits for the lyrics.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        REQUIRE(::kill(child, SIGINT) == 0);
        const finished run = world.wait(child);
        // Set only after the child has ended. It lets the handler return at once, so the server
        // does not have to sit out the rest of the 5 s.
        released = true;
        CHECK(run.status == 130);
        // The audio was complete, so the song gets its final name although its lyrics never came.
        // A lone song has no list file.
        CHECK(listing(world.save_folder()) == std::vector<std::string>{"晴天.mp3"});
        CHECK(file_text(world.save_folder() / fs::path(u8"晴天.mp3")).ends_with(audio));
    }
    SUBCASE("every song saved, the lyrics waiting after a refusal")
    {
        world.music.server().Get("/api/song/lyric",
                                 [](const httplib::Request &, httplib::Response &response) {
                                     // Refused each time with a wait of 10 s, so the signal that
                                     // follows the "saved" line finds the run with nothing left to
                                     // do but wait for lyrics.
                                     response.status = 429;
                                     response.set_header("Retry-After", "10");
                                 });
        const pid_t child = world.start({"5"});
        REQUIRE(printed(world, "saved: 晴天.mp3\n"));
        REQUIRE(::kill(child, SIGINT) == 0);
        const finished run = world.wait(child);
        // The status is that of the signal even though every song was saved.
        CHECK(run.status == 130);
        const fs::path folder = world.save_folder() / fs::path(u8"小明");
        CHECK(listing(folder) == std::vector<std::string>{"list.m3u8", "晴天.mp3"});
        CHECK(file_text(folder / "list.m3u8").ends_with("晴天.mp3\n"));
    }
}

TEST_CASE("--name names new songs by the pattern; a rerun under another keeps the files it finds")
{
    command_line_world world;
    // The array is left open on purpose: the handler closes it with "]" or first adds a third
    // track. Both songs have track number 3 and come to the same name under the first pattern,
    // which is what brings up the "(2)".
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

    // The flag changes what the playlist holds between the two runs. Under the new pattern the
    // first song would be 1_晴天.mp3, but it is found under its old name and kept; only song 3 is
    // new and gets a name of the new form.
    third_added = true;
    const finished again = world.run({"--name", "{id}_{title}", "5"});
    CHECK(again.status == 0);
    CHECK(listing(folder) == std::vector<std::string>{"03 周杰伦 - 晴天 (2).mp3",
                                                      "03 周杰伦 - 晴天.mp3", "3_七里香.mp3",
                                                      "list.m3u8"});
    // Two from the first run and one from the second.
    CHECK(world.resolver.requests().size() == 3);
}

TEST_CASE("--name: a pattern ending in .mp3 names the file once, and a field the service does not "
          "give takes its brackets with it")
{
    command_line_world world;
    // The first song has an album and becomes "晴天 [叶惠美].mp3". The second has none, and its name is
    // "七里香.mp3", without an empty "[]" or the space before it. The pattern's own ".mp3" is not
    // doubled.
    world.music.server().Get(
        "/api/playlist/detail",
        answer(playlist_reply("小明", R"([{"name":"晴天","id":1,"al":{"name":"叶惠美"}},)"
                                      R"({"name":"七里香","id":2}])")));
    serve_audio(world.resolver);

    CHECK(world.run({"--name", "{title} [{album}].mp3", "5"}).status == 0);
    CHECK(listing(world.save_folder() / fs::path(u8"小明")) ==
          std::vector<std::string>{"list.m3u8", "七里香.mp3", "晴天 [叶惠美].mp3"});
}

TEST_CASE("the next argument's run waits out the wait the service asked of the run before")
{
    command_line_world world;
    std::string refusal;
    SUBCASE("HTTP 429")
    {
        // Chosen before the child is started, so the handler, which holds `refusal` by reference,
        // reads a value that no longer changes.
        refusal = "429";
    }
    SUBCASE("code 406")
    {
        refusal = "406";
    }
    world.music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"七里香"}]})"));
    world.music.server().Get("/api/song/lyric",
                             [&](const httplib::Request &, httplib::Response &response) {
                                 // Both forms of refusal carry the same wait. The second is an
                                 // HTTP success with its code in the body, so it shows that the
                                 // header is heeded there as well.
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
    // The requests are kept in the order they came. The "id=3&" tells the second lookup from the
    // first, which is for song 2.
    const auto second_lookup = std::find_if(asked.begin(), asked.end(), [](const auto &request) {
        return request.path == "/api/song/detail/" &&
               request.target.find("id=3&") != std::string::npos;
    });
    REQUIRE(second_lookup != asked.end());
    const auto first_lyrics = std::count_if(asked.begin(), second_lookup, [](const auto &request) {
        return request.path == "/api/song/lyric";
    });
    REQUIRE(first_lyrics == 3);
    // The request just before the second lookup must be the last refused one for lyrics, or the
    // time between them would measure something else; the two REQUIREs make sure of that.
    const auto last_refused = std::prev(second_lookup);
    REQUIRE(last_refused->path == "/api/song/lyric");
    // Only a lower bound: a slow machine makes the gap longer and cannot fail the check.
    CHECK(second_lookup->at - last_refused->at >= std::chrono::seconds(1));
}

TEST_CASE("a radio by its link: its programs oldest first into its folder, with its "
          "list, and a rerun fetches nothing")
{
    command_line_world world;
    const fake_radio radio;
    // The third program has no number of its own and still comes out as "003", following the two
    // before it.
    const std::vector<fake_program> programs{episode(9001, "第一期", 1, 501),
                                             episode(9002, "第二期", 2, 502),
                                             episode(9003, "番外", std::nullopt, 503)};
    // The last argument makes the service hand out two programs at a time, so three of them take
    // two requests.
    serve_radio(world.music.server(), radio, programs, 2);
    serve_audio(world.resolver);
    const std::vector<std::string> arguments{"https://music.163.com/#/djradio?id=77"};

    const finished first = world.run(arguments);
    CHECK(first.status == 0);
    const std::string heading =
        arguments.back() + ": 主播 的电台《夜读》, 3 songs, into 网易云音乐/主播 - 夜读";
    std::vector<std::string> lines = lines_of(first.out);
    REQUIRE(lines.size() == 5);
    CHECK(lines.front() == heading);
    CHECK(lines.back() == "下载完成 (3 saved, 0 kept, 0 failed)");
    // The programs end in whatever order their transfers allow.
    std::sort(lines.begin() + 1, lines.end() - 1);
    CHECK(std::vector<std::string>(lines.begin() + 1, lines.end() - 1) ==
          std::vector<std::string>{"saved: 001 - 第一期.mp3", "saved: 002 - 第二期.mp3",
                                   "saved: 003 - 番外.mp3"});
    const fs::path folder = world.save_folder() / fs::path(u8"主播 - 夜读");
    CHECK(listing(folder) == std::vector<std::string>{"001 - 第一期.mp3", "002 - 第二期.mp3",
                                                      "003 - 番外.mp3", "夜读.m3u8"});
    CHECK(file_text(folder / fs::path(u8"003 - 番外.mp3")).ends_with(audio_for("503")));
    CHECK(resolver_ids(world.resolver) == std::vector<std::string>{"501", "502", "503"});

    const std::size_t looked_up = world.music.requests().size();
    const finished again = world.run(arguments);
    CHECK(again.status == 0);
    // Here the whole text can be compared: with nothing to transfer, the lines come in the order
    // of the programs.
    CHECK(again.out == heading + "\nkept: 001 - 第一期.mp3\nkept: 002 - 第二期.mp3\n"
                                 "kept: 003 - 番外.mp3\n下载完成 (0 saved, 3 kept, 0 failed)\n");
    CHECK(world.resolver.requests().size() == 3);
    const std::vector<fake_service::seen> asked = world.music.requests();
    // The second request starts at offset 2 although 500 were asked for: the next page begins
    // after what was received, not after the limit.
    REQUIRE(asked.size() == looked_up + 2);
    CHECK(asked[looked_up].target ==
          "/api/dj/program/byradio?radioId=77&limit=500&offset=0&asc=true");
    CHECK(asked[looked_up + 1].target ==
          "/api/dj/program/byradio?radioId=77&limit=500&offset=2&asc=true");
}

TEST_CASE("a library by its link: a playlist failing alone makes the exit status 1, "
          "its other playlists saved")
{
    command_line_world world;
    serve_library(world.music.server(), 42,
                  {{101, "小明喜欢的音乐", "小明", false, 5, 1},
                   {103, "私密", "小明", false, 0, 1},
                   {104, "华语经典", "阿杰", true, 0, 1}},
                  30);
    world.music.server().Get(
        "/api/playlist/detail", [](const httplib::Request &request, httplib::Response &response) {
            // 103 is in the library but gets code 404 here, which is how one playlist comes to
            // fail between two that work.
            const std::string id = request.get_param_value("id");
            response.set_content(
                id == "101"
                    ? named_playlist_reply("小明喜欢的音乐", "小明", R"([{"name":"晴天","id":1}])")
                : id == "104"
                    ? named_playlist_reply("华语经典", "阿杰", R"([{"name":"七里香","id":4}])")
                    : std::string(R"({"code":404,"msg":"no such playlist"})"),
                "application/json");
        });
    serve_audio(world.resolver);

    const finished run = world.run({"https://music.163.com/#/user/home?id=42"});
    CHECK(run.status == 1);
    std::vector<std::string> lines = lines_of(run.out);
    REQUIRE_FALSE(lines.empty());
    CHECK(lines.back() == "下载完成，1 个歌单失败 (2 saved, 0 kept, 0 failed)");
    // Each playlist under its heading, the one that failed too, with its reason.
    std::erase_if(lines, [](const std::string &line) {
        return line.find("个歌单: ") == std::string::npos && !line.starts_with("无法获取歌单");
    });
    CHECK(lines == std::vector<std::string>{"1/3 个歌单: 小明喜欢的音乐", "2/3 个歌单: 私密",
                                            "无法获取歌单（不存在或未公开）",
                                            "3/3 个歌单: 华语经典"});
    // The folder is named by the playlist's owner and the list inside by its title, so the
    // collected playlist lands under 阿杰 and not with the listener's own.
    CHECK(listing(world.save_folder() / fs::path(u8"小明")) ==
          std::vector<std::string>{"小明喜欢的音乐.m3u8", "晴天.mp3"});
    CHECK(listing(world.save_folder() / fs::path(u8"阿杰")) ==
          std::vector<std::string>{"七里香.mp3", "华语经典.m3u8"});
    CHECK(resolver_ids(world.resolver) == std::vector<std::string>{"1", "4"});
}

TEST_CASE("a paid radio's clip is a failed line with its reason, and the exit status 1")
{
    command_line_world world;
    const fake_radio radio{78, "相声课", "师傅", "", 2};
    const std::vector<fake_program> programs{episode(9102, "第一课", 1, 602)};
    serve_radio(world.music.server(), radio, programs, 2);
    // 0:30 of the program's 40:00, in frames of 24 ms.
    world.resolver.server().Get("/API/wyy/api.php",
                                answer(mpeg_frames(mp3_32k_48k, 1250), "audio/mpeg"));

    const finished run = world.run({"https://music.163.com/#/djradio?id=78"});
    CHECK(run.status == 1);
    // The resolver did deliver audio, and it is playable; the song fails because 30 s are far too
    // short for a program of 40 minutes.
    CHECK(run.out.find("failed: 001 - 第一课.mp3：付费节目（只能试听）\n") != std::string::npos);
    const std::vector<std::string> lines = lines_of(run.out);
    REQUIRE_FALSE(lines.empty());
    CHECK(lines.back() == "下载完成，1 首失败 (0 saved, 0 kept, 1 failed)");
    // The clip is not kept under the program's name, where a rerun would take it for the finished
    // file. The list is written all the same.
    CHECK(listing(world.save_folder() / fs::path(u8"师傅 - 相声课")) ==
          std::vector<std::string>{"相声课.m3u8"});
}
