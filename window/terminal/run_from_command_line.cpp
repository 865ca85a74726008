/*
 * Runs the program without its own window: parses the arguments, checks them all, then carries out
 * the runs in order on a single couldmusic and gives back the process's exit status. run_all
 * settles what can fail early (name pattern, arguments and lists, folder) before run_each starts
 * the first run. A run reports its end through the text left in song_name, which outcome_of turns
 * into a decision to go on or stop. Errors in the command line travel as exceptions to
 * run_from_command_line, while failures of the runs travel as status numbers.
 */
#include "window/terminal/run_from_command_line.h"

#include "downloading/couldmusic.h"
#include "downloading/disk/name_pattern.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/invalid_id_message.h"
#include "downloading/stderr_line.h"
#include "window/terminal/command_line.h"
#include "window/terminal/stop_signals.h"
#include "window/terminal/terminal_output.h"
#include "window/terminal/terminal_window.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>

namespace {

// Shown in place of the run's own status when a signal ended it.
constexpr const char *stopped_by_signal = "下载中断：已停止";

// Each argument as the run it asks for, the lists' lines in their places; throws usage_error.
struct asked_run {
    std::string text;
    // The kind a bare number in text takes; a link may name another.
    id_kind entry;
};

std::vector<asked_run> runs_asked(const command_line &asked)
{
    std::vector<asked_run> runs;
    // The parsed result is dropped and the text kept, as run_each reads it again. What counts is
    // the throw: a bad argument in tenth place ends the program before the first run has begun.
    const auto add = [&runs](const std::string &text, id_kind entry) {
        (void)run_of(text, entry);
        runs.push_back({text, entry});
    };
    for (const command_line::item &item : asked.items) {
        if (!item.is_list) {
            add(item.text, item.entry);
            continue;
        }
        std::vector<std::string> lines;
        if (item.text == "-") {
            lines = read_argument_list(std::cin);
        } else {
            // Opened as binary so that the bytes reach list_text unchanged; translated line ends
            // would break UTF-16 pairs.
            std::ifstream list(path_of_utf8(item.text), std::ios::binary);
            if (!list)
                throw usage_error("cannot read the list " + item.text);
            lines = read_argument_list(list);
        }
        // A list's lines take the kind in force where --list stood, so "--song --list FILE" reads
        // bare numbers in FILE as songs.
        for (const std::string &line : lines)
            add(line, item.entry);
    }
    // Reached also when the lists given held nothing but comments and blank lines.
    if (runs.empty())
        throw usage_error("no link or ID given");
    return runs;
}

// Where the run's status leaves the next run.
enum class run_outcome { done, songs_failed, not_found, stopped };

run_outcome outcome_of(const std::string &status)
{
    // These texts must stay the same as those the runs put in song_name: couldmusic::process sets
    // "下载完成" or, with two failed songs, "下载完成，2 首失败". The first is compared whole because it is
    // also the start of the second.
    if (status == "下载完成")
        return run_outcome::done;
    if (status.starts_with("下载完成，"))
        return run_outcome::songs_failed;
    if (status == invalid_id_message)
        return run_outcome::not_found;
    if (status.starts_with("下载中断"))
        return run_outcome::stopped;
    // A list with no songs: nothing failed.
    return run_outcome::done;
}

// What the service did not know, as the command line names it: "没有找到专辑 9999".
std::string not_found_message(const typed_id &typed)
{
    const char *kind = "";
    switch (typed.kind) {
    case id_kind::playlist:
        kind = "歌单";
        break;
    case id_kind::song:
        kind = "歌曲";
        break;
    case id_kind::album:
        kind = "专辑";
        break;
    case id_kind::artist:
        kind = "歌手";
        break;
    case id_kind::radio:
        kind = "电台";
        break;
    case id_kind::program:
        kind = "节目";
        break;
    case id_kind::user:
        kind = "用户";
        break;
    }
    return std::string("没有找到") + kind + " " + typed.id;
}

// The arguments a stopped run leaves, each named, so that a script or a reader knows to try them.
void say_not_tried(terminal_window &window, std::vector<asked_run>::const_iterator from,
                   std::vector<asked_run>::const_iterator end)
{
    // The range may be empty: after the last run `run + 1` equals the end, and nothing is printed.
    for (; from != end; ++from)
        window.print_line("not tried: " + from->text);
}

// Into --folder's DIR, made with its parents where they are missing, as wget -P and aria2 -d do.
// False, with the reason on stderr, when it cannot be made or entered.
bool into_folder(const std::string &folder)
{
    const std::filesystem::path path = path_of_utf8(folder);
    std::error_code failed;
    // The error_code forms report failure without throwing. A folder that already exists is no
    // error, so the same DIR can be used again.
    std::filesystem::create_directories(path, failed);
    // Entering changes the working directory of the whole process, so relative paths used from
    // here on start in the new folder.
    if (!failed)
        std::filesystem::current_path(path, failed);
    if (failed)
        stderr_line("cannot use the folder " + folder + ": " + failed.message());
    return !failed;
}

// The exit status once the output is seen to: a write that failed said on stderr, with the
// status that tells it.
int with_output_checked(int status, const std::optional<std::string> &failure)
{
    if (!failure)
        return status;
    stderr_line("cannot write standard output: " + *failure);
    // The larger number wins: songs failed (1) becomes 3 when the output was lost as well.
    return std::max(status, exit_status::output_lost);
}

// The runs one after another, their lines printed by the window.
int run_each(const std::vector<asked_run> &runs, terminal_window &window,
             const name_pattern &names_by, services endpoints)
{
    // One program object serves all the runs, so what a run leaves in it is there for the next;
    // the end of the loop clears the status for that reason.
    couldmusic program(&window, std::move(endpoints));
    program.names_by = names_by;
    int status = exit_status::done;
    for (auto run = runs.begin(); run != runs.end(); ++run) {
        // The heading comes before the run's own lines. Below, the song kind goes to song_id and
        // the other kinds to playlist_id, where entry_text has turned a radio's or a listener's
        // bare number into a link that carries its kind.
        window.run_starting(run->text);
        (run->entry == id_kind::song ? program.song_id : program.playlist_id)
            .set(entry_text(run->text, run->entry));
        program.run();
        // Asked before the status text is looked at, so a signal decides the end whatever the run
        // left in song_name. The remaining arguments are named and the signal's own status is
        // returned, such as 130 for Ctrl+C, in place of the one gathered so far.
        if (const int signal_number = stop_signals::caught()) {
            window.run_ended(stopped_by_signal);
            say_not_tried(window, run + 1, runs.end());
            return signal_status(signal_number);
        }
        const std::string ended = program.song_name.get();
        const run_outcome outcome = outcome_of(ended);
        // The argument is parsed again for its kind, so an album's link given among playlists is
        // reported as 专辑 and not by the option in force.
        window.run_ended(outcome == run_outcome::not_found
                             ? not_found_message(run_of(run->text, run->entry))
                             : ended);
        switch (outcome) {
        case run_outcome::done:
            break;
        case run_outcome::songs_failed:
            // Raises the status but never lowers it: after an argument that was not found (2),
            // failed songs (1) leave it at 2.
            status = std::max(status, exit_status::songs_failed);
            break;
        case run_outcome::not_found:
            // Its own: the next argument may well be found.
            status = exit_status::run_stopped;
            break;
        case run_outcome::stopped:
            // What every run would meet: no network, a full disk, the service refusing.
            say_not_tried(window, run + 1, runs.end());
            return exit_status::run_stopped;
        }
        // Without this, a run that set no status would be judged by the text of the run before it.
        program.song_name.set({});
    }
    return status;
}

int run_all(const command_line &asked, services endpoints)
{
    // Parsed first, so a bad pattern is refused before standard input is read or a folder made.
    const name_pattern names_by =
        parse_name_pattern(asked.name_pattern.value_or(std::string(default_name_pattern)));
    // Must come before into_folder: list files given by relative paths are looked up in the
    // directory the user started from, not in DIR.
    const std::vector<asked_run> runs = runs_asked(asked);
    // The reason is already on stderr by then. This counts as a stopped run (2), not as a wrong
    // command line (64).
    if (asked.folder && !into_folder(*asked.folder))
        return exit_status::run_stopped;

    // Held until this function returns, and declared before the window so that it is destroyed
    // after it. The signal is asked for again once the runs are over.
    const stop_signals signals;
    terminal_window window(asked.quiet ? terminal_window::verbosity::quiet
                                       : terminal_window::verbosity::normal);
    const int status = run_each(runs, window, names_by, std::move(endpoints));
    // A signal's status stands, SIGPIPE's too: what read the output is gone.
    return stop_signals::caught() != 0 ? status
                                       : with_output_checked(status, window.output_failure());
}

} // namespace

int run_from_command_line(const std::vector<std::string> &arguments, services endpoints)
{
    try {
        const command_line asked = parse_command_line(arguments);
        // Parsing is finished by now, so an unknown option beside --help still gives 64. With both
        // options given, the help is printed. No list is opened and no run started on this path.
        if (asked.help || asked.version) {
            terminal_output out;
            out.write(asked.help ? command_line_help()
                                 : std::string("melvoran ") + MELVORAN_VERSION + '\n');
            return with_output_checked(exit_status::done, out.failure());
        }
        return run_all(asked, std::move(endpoints));
    } catch (const usage_error &wrong) {
        stderr_line(std::string(wrong.what()) + " (melvoran --help tells the options)");
    } catch (const name_pattern_error &wrong) {
        stderr_line(std::string(wrong.what()) + " (melvoran --help tells the options)");
    }
    // Reached from the two handlers alone, as the paths through the try block return.
    return exit_status::usage;
}

// Printed as it stands by --help. The status texts and exit numbers it lists are a promise to
// scripts, so a change to outcome_of, run_each or the exit statuses has to be made here too. The
// raw string ends at the first closing bracket followed directly by a double quote, so the text
// must not hold that pair.
std::string command_line_help()
{
    return R"(Usage: melvoran [options] LINK|ID...
Saves the songs of NetEase Cloud Music playlists, albums, artists and songs, the programs of
radios (电台) and listeners' libraries as MP3 files, into the folder 网易云音乐 in the current
directory, one run after another. Without arguments, melvoran opens its window, which needs a
display.

Each LINK|ID is a link or share text of a playlist, an album, an artist, a song, a radio
(music.163.com/#/djradio?id=N, /radio?id=N), a program (/#/program?id=N, /program/N,
/#/dj?id=N) or a listener's page (/#/user/home?id=N, y.music.163.com/m/user?id=N), or a bare
number, which is a playlist's ID unless --song, --radio or --user came before it.

A playlist's songs go into 网易云音乐/<creator>/, an album's into <album artist> - <album>/, a
radio's programs, oldest first, into <DJ> - <radio>/ as "<serial> - <program>.mp3" (001 - ...)
with the list <radio>.m3u8; a listener's library is each of their playlists, one after another,
each into its creator's folder.

Options:
  --song             bare numbers after it are songs' IDs
  --radio            bare numbers after it are radios' IDs
  --user             bare numbers after it are listeners' IDs: their libraries
  --playlist         bare numbers after it are playlists' IDs again (the default)
  --list FILE        the arguments in FILE, one a line; "#" comments and blank lines are
                     skipped; "-" reads standard input. UTF-8, or UTF-16 with its BOM
  --folder DIR       put 网易云音乐 in DIR instead of the current directory; DIR and its
                     parents are made where they are missing
  --name PATTERN     name new songs by PATTERN, of the fields {title}, {full_title},
                     {artists}, {album}, {track}, {disc}, {year} and {id} (default {title});
                     a field not given goes with the text after it and its brackets
                     ("{title} [{album}]" without an album: the title); "/" and "\" are
                     refused. Songs already saved keep their names.
  -q, --quiet        print only the headings, the songs that failed and each run's last
                     line, and on stderr nothing of one song alone (its lyrics)
  -h, --help         print this help and exit
  --version          print the version and exit

Each argument gets a heading line (its title, songs and folder) and ends with its status
(下载完成, 下载完成，k 首失败 or why it stopped) and its counts of songs saved, kept and
failed. A library prints each playlist under "k/n 个歌单: <name>" with its own last line, and
ends with 下载完成，a 个歌单失败，b 首失败 and the counts of all its playlists. On a terminal
one line shows the run as it goes (k/n, a bar, the bytes a second), elsewhere one line per song
as it ends (saved, kept or failed). After a fault every run would meet, each argument left is
named as not tried. Ctrl+C, SIGTERM and a closed terminal end the run as closing the window
does.

Exit status:
  0    every song of every run saved or kept
  1    some songs failed, or some playlists of a library could not be had; every run ended
  2    a run stopped (a host unreachable, the service refusing, the disk, a link that does
       not exist, a --folder that cannot be made); after a fault every run would meet the rest
       are not tried
  3    standard output could not be written; the runs went on to their end
  64   the command line is wrong; nothing was asked of the service
  130  interrupted (Ctrl+C); 143 for SIGTERM, 129 for a closed terminal, 141 for the
       output's reader gone (SIGPIPE)
)";
}
