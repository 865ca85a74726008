#pragma once

#include "downloading/main_window.h"

#include <memory>
#include <string>

// The program's window on Windows: a top-level window of the system's own controls, laid out
// as the Linux window is. Its children carry these ids, by which tests and screen readers find
// them (GetDlgItem).
enum control_id : int {
    playlist_id_label = 101,
    playlist_id_entry = 102,
    song_id_label = 103,
    song_id_entry = 104,
    song_name_label = 105,
    song_name_entry = 106,
    canvas = 107,
    start_button = 108,
};

class win32_window : public main_window {
public:
    win32_window();
    ~win32_window() override;
    win32_window(const win32_window &) = delete;
    win32_window &operator=(const win32_window &) = delete;

    void lay_out(couldmusic &program) override;
    void draw_bar(double length) override;
    void handle_pending_events() override;
    bool is_shown() const override;

    // The top-level window (an HWND), valid until the window is closed.
    void *handle() const;
    void show();
    // The bar's length as last drawn, in canvas pixels at 96 DPI.
    double bar_length() const;

    struct state;

private:
    std::unique_ptr<state> self;
};

// Dispatches the window's messages until it is closed; the process's exit status.
int run_message_loop();
