#pragma once

// The program's window as the end-to-end test drives it: the real win32_window and couldmusic,
// in a scratch working directory of their own, reached only through the window's messages and
// what the system tells of its controls.

#include "tests/windows/scratch_folder.h"

#include "downloading/couldmusic.h"
#include "downloading/disk/windows_api.h"
#include "window/win32/win32_window.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr COLORREF green = RGB(0, 255, 0);
inline constexpr COLORREF white = RGB(255, 255, 255);

// The canvas's colours at its left and right ends, half-way down.
struct canvas_colours {
    COLORREF left = CLR_INVALID;
    COLORREF right = CLR_INVALID;
};

// The process's working directory, for as long as it lives.
class working_directory {
public:
    explicit working_directory(const std::wstring &folder);
    ~working_directory();
    working_directory(const working_directory &) = delete;
    working_directory &operator=(const working_directory &) = delete;

private:
    std::wstring before;
};

class driven_window {
public:
    enum class start { click, return_key, keypad_enter };

    explicit driven_window(services endpoints);
    ~driven_window();
    driven_window(const driven_window &) = delete;
    driven_window &operator=(const driven_window &) = delete;

    HWND top() const;
    HWND item(control_id id) const;
    // What the control shows.
    std::wstring text(control_id id) const;
    std::wstring title() const;

    // As typed: the entry's text replaced.
    void type(control_id entry, const std::wstring &text);
    // Posted, to arrive once the loop runs, as the user's click does.
    void click();
    // The focus given to the control, then the key posted to it, as the system posts a press.
    void press_return(control_id focus, bool keypad = false);
    void start_run(start way, control_id focus);

    // Runs the program's message loop until done() holds between runs (the button says "开始"),
    // or until the window is closed; every 20 ms meanwhile, within runs too, the bar's length is
    // sampled and each_sample() called. Neither may throw. The loop's exit status. One that gives
    // up waiting fails the test and closes the window, which ends a run that never would.
    int loop_until(std::function<bool()> done, std::function<void()> each_sample = {});

    // Every text the button was given, in order.
    const std::vector<std::wstring> &button_history() const { return button_texts; }
    // The bar's length at each sample of the last loop.
    const std::vector<double> &bar_samples() const { return bars; }
    canvas_colours canvas_ends() const;
    // The control's tooltip, empty when it has none.
    std::wstring tip_of(control_id id) const;

    // "网易云音乐" in the working directory.
    std::wstring save_folder() const;

    std::vector<int> child_ids() const;
    RECT frame() const;
    RECT client() const;
    // The child's rectangle in the window's client area.
    RECT rect_of(control_id id) const;
    void resize_client(SIZE size);
    // WM_DPICHANGED as the system sends it, suggesting a frame around a client of that size.
    void change_dpi(UINT dpi, SIZE client_size);
    bool children_share_a_font() const;
    // The children's font's height in pixels.
    int font_height() const;

private:
    scratch_folder folder;
    working_directory in_folder{folder.path()};

public:
    win32_window root;
    couldmusic program;

private:
    std::vector<std::wstring> button_texts;
    std::vector<double> bars;
    std::function<bool()> done;
    std::function<void()> each_sample;
    int samples_left = 0;
    bool gave_up = false;

    static LRESULT CALLBACK record_text(HWND control, UINT message, WPARAM w, LPARAM l, UINT_PTR id,
                                        DWORD_PTR history);
    static void CALLBACK sample(HWND, UINT, UINT_PTR, DWORD);
};
