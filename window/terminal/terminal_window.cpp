#include "window/terminal/terminal_window.h"

#include "downloading/couldmusic.h"
#include "downloading/stop_message.h"
#include "downloading/text/utf8.h"
#include "window/layout.h"
#include "window/terminal/progress_line.h"
#include "window/terminal/stop_signals.h"

#include <iostream>
#include <string_view>

namespace {

// The line is drawn no more often, so that a fast run does not flood a slow terminal.
constexpr std::chrono::milliseconds redraw_every{100};

// The rate is of the bytes over about this long, and shown once it spans a part of it.
constexpr std::chrono::seconds rate_over{1};
constexpr std::chrono::milliseconds rate_from{250};

// Back to the line's start and the line cleared.
constexpr const char *clear_line = "\r\x1b[K";

std::string songs_text(std::size_t songs)
{
    return std::to_string(songs) + (songs == 1 ? " song" : " songs");
}

// Whether a stderr line of the program's tells of one song alone: a song not saved, which its
// "failed:" line tells already, or its lyrics.
bool of_one_song(std::string_view line)
{
    return line.find(" not saved: ") != std::string_view::npos ||
           line.find("lyric") != std::string_view::npos;
}

} // namespace

// "2 saved, 1 kept, 0 failed", and the songs a stopped run did not come to.
std::string terminal_window::counts_text(const song_counts &counts)
{
    std::string text = std::to_string(counts.saved) + " saved, " + std::to_string(counts.kept) +
                       " kept, " + std::to_string(counts.failed) + " failed";
    const std::size_t ended = counts.saved + counts.kept + counts.failed;
    if (ended < counts.listed)
        text += ", " + std::to_string(counts.listed - ended) + " not tried";
    return text;
}

// A list's last line: its status, with its counts once its songs were known.
std::string terminal_window::ended_text(const std::string &status_text, const song_counts &counts)
{
    return counts.listed == 0 ? status_text : status_text + " (" + counts_text(counts) + ")";
}

terminal_window::terminal_window(verbosity how)
    : shown(how)
{
    if (rewrites())
        stderr_before = std::cerr.rdbuf(&stderr_lines);
    else if (shown == verbosity::quiet)
        stderr_before = std::cerr.rdbuf(&quiet_stderr);
}

terminal_window::~terminal_window()
{
    if (stderr_before)
        std::cerr.rdbuf(stderr_before);
}

std::streamsize terminal_window::above_the_line::xsputn(const char *text, std::streamsize size)
{
    window.print_stderr_line(std::string(text, static_cast<std::size_t>(size)));
    return size;
}

terminal_window::above_the_line::int_type terminal_window::above_the_line::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    window.print_stderr_line(std::string(1, traits_type::to_char_type(c)));
    return c;
}

std::streamsize terminal_window::without_song_lines::xsputn(const char *text, std::streamsize size)
{
    const std::string_view line(text, static_cast<std::size_t>(size));
    if (!of_one_song(line)) {
        window.stderr_before->sputn(text, size);
        window.stderr_before->pubsync();
    }
    return size;
}

terminal_window::without_song_lines::int_type
terminal_window::without_song_lines::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    return window.stderr_before->sputc(traits_type::to_char_type(c));
}

void terminal_window::lay_out(couldmusic &program)
{
    program.playlist_id.bind(&playlist_entry);
    program.song_id.bind(&song_entry);
    program.song_name.bind(&status);
    program.var.bind(&button);
}

void terminal_window::draw_bar(double length)
{
    bar = length / window_layout::total_length;
}

void terminal_window::handle_pending_events()
{
    // At once when a song was counted, else now and then.
    if (rewrites() && (button.value != counter_drawn ||
                       std::chrono::steady_clock::now() - drawn_at >= redraw_every))
        draw_line();
}

bool terminal_window::is_shown() const
{
    return stop_signals::caught() == 0;
}

void terminal_window::song_ended(const std::string &file_name, song_ending how,
                                 const std::string &reason)
{
    for (song_counts *of : {&counts, &run_counts})
        ++(how == song_ending::saved  ? of->saved
           : how == song_ending::kept ? of->kept
                                      : of->failed);
    // A failure as the window's tooltip gives it.
    if (how == song_ending::failed) {
        print_line((out.is_terminal() ? "" : "failed: ") + file_name + "：" + reason);
        return;
    }
    if (shown == verbosity::quiet || out.is_terminal())
        return;
    print_line((how == song_ending::saved ? "saved: " : "kept: ") + file_name);
}

void terminal_window::bytes_received(std::int64_t total)
{
    const auto now = std::chrono::steady_clock::now();
    received.push_back({now, total});
    // One sample a second old or older stays, as the rate's start.
    while (received.size() > 2 && now - received[1].when >= rate_over)
        received.pop_front();
}

void terminal_window::songs_listed(const std::string &run_title,
                                   const std::filesystem::path &folder, std::size_t songs)
{
    title = run_title;
    counts.listed = songs;
    run_counts.listed += songs;
    print_line(argument + ": " + run_title + ", " + songs_text(songs) + ", into " +
                   shown_folder(folder),
               false);
}

void terminal_window::library_playlist_starting(std::size_t k, std::size_t n,
                                                const std::string &name)
{
    title.clear();
    counts = {};
    print_line(std::to_string(k) + "/" + std::to_string(n) + " 个歌单: " + name, false);
}

void terminal_window::library_playlist_ended(const std::string &status_text)
{
    print_line(ended_text(status_text, counts), false);
}

std::string terminal_window::closed_by() const
{
    return "stopped by " + signal_name(stop_signals::caught());
}

void terminal_window::run_starting(const std::string &run_argument)
{
    argument = run_argument;
    bar = 0;
    received.clear();
    title.clear();
    counts = {};
    run_counts = {};
    counter_drawn.clear();
    drawn_at = {};
}

void terminal_window::run_ended(const std::string &status_text)
{
    print_line(ended_text(status_text, run_counts), false);
}

void terminal_window::draw_line()
{
    const std::string in_transfer = status.value == title ? std::string() : status.value;
    // "k/n", or in a library "k/n 个歌单 i/m", which reads "k/n 个歌单 " before its songs are
    // known.
    const std::string counter =
        button.value.find('/') != std::string::npos ? trimmed(button.value) : "";
    std::string rate;
    if (received.size() >= 2 && received.back().when - received.front().when >= rate_from)
        rate = rate_text(
            static_cast<double>(received.back().total - received.front().total) /
            std::chrono::duration<double>(received.back().when - received.front().when).count());
    const std::string line = progress_line({title, counter, bar, rate, in_transfer}, out.columns());
    drawn_at = std::chrono::steady_clock::now();
    counter_drawn = button.value;
    const std::lock_guard held(screen);
    if (line == line_drawn)
        return;
    line_drawn = line;
    out.write(clear_line + line);
}

void terminal_window::print_line(const std::string &text, bool again)
{
    if (!rewrites()) {
        out.write(text + '\n');
        return;
    }
    const std::lock_guard held(screen);
    out.write(clear_line + text + '\n');
    // The progress line again below it.
    if (!again)
        line_drawn.clear();
    else if (!line_drawn.empty())
        out.write(line_drawn);
}

void terminal_window::print_stderr_line(const std::string &text)
{
    const std::lock_guard held(screen);
    // Cleared, the line's place takes the stderr line, and the line follows on the next.
    if (!line_drawn.empty())
        out.write(clear_line);
    stderr_before->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    stderr_before->pubsync();
    if (!line_drawn.empty() && text.ends_with('\n'))
        out.write(line_drawn);
}
