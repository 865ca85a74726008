#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class couldmusic;

// How a song of a run ended.
enum class song_ending { saved, kept, failed };

// The window a run belongs to, as the application sees it; each toolkit's window provides it.
// During a run the window lives only through handle_pending_events(), which the run calls
// between songs and about every 50 ms of a transfer.
class main_window {
public:
    virtual ~main_window() = default;

    // Fills the window with the program's widgets: its title and geometry, the entries, the
    // button and the canvas bound to the program's texts, and the button and Return calling
    // program.run(). Called once, by the program's constructor.
    virtual void lay_out(couldmusic &program) = 0;
    // The bar from (0, 0) to (length, 26) on the canvas.
    virtual void draw_bar(double length) = 0;
    // Handles every event waiting for the window (redraws, clicks, keys, a close) and returns.
    virtual void handle_pending_events() = 0;
    // Whether the window is on the screen: false before it is shown and once it was closed.
    virtual bool is_shown() const = 0;
    // The body bytes the run has received so far, as its progress is shown; for a rate.
    virtual void bytes_received(std::int64_t /*total*/) {}
    // The run's songs are known, before any is fetched: its title as the status field shows it
    // (a single song's name), the folder they go to and how many there are.
    virtual void songs_listed(const std::string & /*title*/,
                              const std::filesystem::path & /*folder*/, std::size_t /*songs*/)
    {
    }
    // A listener's library: the run of its playlist k of n (from 1) starts, before its lookup,
    // and ends with the status field's last text.
    virtual void library_playlist_starting(std::size_t /*k*/, std::size_t /*n*/,
                                           const std::string & /*name*/)
    {
    }
    virtual void library_playlist_ended(const std::string & /*status*/) {}
    // What closed the window, for the line on stderr of the run it ended.
    virtual std::string closed_by() const { return "window closed"; }
    // A song of the run ended, by its file's name; a failed one with its reason for the user.
    // The windows show the count and the tooltip instead, and need nothing of it.
    virtual void song_ended(const std::string & /*file_name*/, song_ending /*how*/,
                            const std::string & /*reason*/)
    {
    }
};
