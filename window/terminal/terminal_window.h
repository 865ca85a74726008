#pragma once

#include "downloading/main_window.h"
#include "downloading/text_widget.h"
#include "window/terminal/terminal_output.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>

// The program's third face, for the command line: the window's texts and bar kept as text and
// printed to standard output, on a terminal as one line rewritten in place, elsewhere as a line
// for each song that ended. No display is needed. It stays "shown" until a stopping signal comes,
// so that the run ends as it does when its window is closed. On a terminal the program's stderr
// lines go above the rewritten line, which follows them again; under --quiet those of one song
// alone are left out.
class terminal_window : public main_window {
public:
    enum class verbosity { normal, quiet };

    explicit terminal_window(verbosity how = verbosity::normal);
    ~terminal_window() override;
    terminal_window(const terminal_window &) = delete;
    terminal_window &operator=(const terminal_window &) = delete;

    void lay_out(couldmusic &program) override;
    void draw_bar(double length) override;
    void handle_pending_events() override;
    bool is_shown() const override;
    void song_ended(const std::string &file_name, song_ending how,
                    const std::string &reason) override;
    void bytes_received(std::int64_t total) override;
    void songs_listed(const std::string &title, const std::filesystem::path &folder,
                      std::size_t songs) override;
    void library_playlist_starting(std::size_t k, std::size_t n, const std::string &name) override;
    void library_playlist_ended(const std::string &status) override;
    std::string closed_by() const override;

    // Before the run of each argument, which then draws its line afresh.
    void run_starting(const std::string &argument);
    // The run's last line: the status field's last text, with the run's counts once its songs
    // were known (a library's: those of all its playlists).
    void run_ended(const std::string &status);
    // Why standard output did not take all that was printed; empty while it did.
    const std::optional<std::string> &output_failure() const { return out.failure(); }
    // A line for good, above the rewritten one, which follows it when `again`.
    void print_line(const std::string &text, bool again = true);

private:
    // A text of the program's, as an entry or the button holds it.
    class held_text : public text_widget {
    public:
        std::optional<std::string> text() const override { return value; }
        void set_text(const std::string &text) override { value = text; }
        void set_tip(const std::string & /*tip*/) override {}

        std::string value;
    };

    // std::cerr's writes, each a whole line of the program's (from any thread), above the line.
    class above_the_line : public std::streambuf {
    public:
        explicit above_the_line(terminal_window &window)
            : window(window)
        {
        }

    protected:
        std::streamsize xsputn(const char *text, std::streamsize size) override;
        int_type overflow(int_type c) override;

    private:
        terminal_window &window;
    };

    // std::cerr's lines under --quiet: those of one song alone (its failure, which the output
    // tells already, and its lyrics) left out, the others passed on.
    class without_song_lines : public std::streambuf {
    public:
        explicit without_song_lines(terminal_window &window)
            : window(window)
        {
        }

    protected:
        std::streamsize xsputn(const char *text, std::streamsize size) override;
        int_type overflow(int_type c) override;

    private:
        terminal_window &window;
    };

    terminal_output out;
    verbosity shown;
    held_text playlist_entry;
    held_text song_entry;
    held_text status;
    held_text button;
    double bar = 0;
    // The run's bytes received over about the last second, for its rate.
    struct bytes_at {
        std::chrono::steady_clock::time_point when;
        std::int64_t total;
    };
    std::deque<bytes_at> received;
    // The run's argument, and its title: what the status field said before any song was counted.
    std::string argument;
    std::string title;
    // The songs of the list in hand (a library's playlist, or the run's one list), and of the
    // whole run, and how those that ended did.
    struct song_counts {
        std::size_t listed = 0;
        std::size_t saved = 0;
        std::size_t kept = 0;
        std::size_t failed = 0;
    };
    song_counts counts;
    song_counts run_counts;
    static std::string counts_text(const song_counts &counts);
    static std::string ended_text(const std::string &status_text, const song_counts &counts);
    std::string counter_drawn;
    std::chrono::steady_clock::time_point drawn_at{};
    // The line on the screen, which the disk workers' stderr lines put back too.
    std::mutex screen;
    std::string line_drawn;
    above_the_line stderr_lines{*this};
    without_song_lines quiet_stderr{*this};
    std::streambuf *stderr_before = nullptr;

    bool rewrites() const { return out.is_terminal() && shown == verbosity::normal; }
    void draw_line();
    void print_stderr_line(const std::string &text);
};
