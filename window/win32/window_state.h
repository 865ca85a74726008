#pragma once

#include "downloading/disk/windows_api.h"
#include "window/win32/control_text.h"
#include "window/win32/gdi_object.h"
#include "window/win32/tooltip.h"
#include "window/win32/win32_window.h"
#include "window/win32/window_class.h"

#include <array>
#include <memory>
#include <optional>

class couldmusic;

// All a win32_window has: its top-level window, whose procedure is handle(), the children and
// their font, and the program they show.
struct win32_window::state {
    state();
    ~state();
    state(const state &) = delete;
    state &operator=(const state &) = delete;

    // Some window of ours that holds window, or holds the focus within it; null for any other.
    static state *of(HWND window);

    void create_children(couldmusic &program);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    // A key the window takes before its control would: Return and keypad Enter start a run,
    // Tab moves the focus. True when taken.
    bool take_key(const MSG &message);
    void start();

    void place();
    void apply_font();
    void lay_out_children();
    HWND child(control_id id) const;

    std::shared_ptr<window_class> registered = window_class::acquire(window_procedure);
    HWND window = nullptr;
    UINT dpi = 96;
    bool destroyed = false;
    // Destroyed by its owner rather than closed: the process goes on, so no WM_QUIT.
    bool owner_destroys = false;
    couldmusic *program = nullptr;
    owned_font font;
    tooltip tips;
    std::optional<control_text> playlist_text, song_text, status_text, button_text;
    HWND focus = nullptr; // the child to give the focus back to
    double bar = 0;

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
};
