/*
 * Drives the real window on its own thread: input goes in as window messages, and results are read
 * back through the system's queries. Clicks and key presses are only posted, so nothing comes of
 * them until loop_until pumps messages. While it does, a thread timer ticks through sample, which
 * records the bar, calls the test's hook and posts the quit once the awaited state holds or the
 * samples run out. The timer finds its object through one shared pointer, so only one
 * driven_window may loop at a time.
 */
#include "tests/windows/driven_window.h"

#include <doctest/doctest.h>

#include <commctrl.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace {

// The window whose loop runs: a thread timer's procedure has no other way to it.
driven_window *sampled = nullptr;

// resize_client and change_dpi work out the frame from this style, so it has to agree with the
// real window's for the client to come out at the size asked.
constexpr DWORD frame_style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

HFONT font_of(HWND control)
{
    // Null means the control was never given a font and draws in the system's;
    // children_share_a_font counts that as a failure.
    return reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
}

struct tooltip_search {
    HWND owner;
    HWND found = nullptr;
};

// A tooltip is an owned popup, not a child, so walking the window's children would miss it; the
// thread's windows are matched by class and owner instead. Returning FALSE ends the enumeration at
// the first match.
BOOL CALLBACK find_tooltip(HWND window, LPARAM search)
{
    auto &wanted = *reinterpret_cast<tooltip_search *>(search);
    std::array<wchar_t, 64> name{};
    ::GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    if (std::wstring(name.data()) == TOOLTIPS_CLASSW &&
        ::GetWindow(window, GW_OWNER) == wanted.owner) {
        wanted.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

working_directory::working_directory(const std::wstring &folder)
{
    std::wstring current(MAX_PATH + 1, L'\0');
    current.resize(::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
    before = current;
    // If this throws, the destructor does not run, and the directory is still the old one.
    REQUIRE(::SetCurrentDirectoryW(folder.c_str()));
}

working_directory::~working_directory()
{
    ::SetCurrentDirectoryW(before.c_str());
}

driven_window::driven_window(services endpoints)
    : program(&root, std::move(endpoints))
{
    // The history begins here, after the program's constructor; texts the button got earlier are
    // not in it.
    REQUIRE(::SetWindowSubclass(item(start_button), record_text, 1,
                                reinterpret_cast<DWORD_PTR>(&button_texts)));
    root.show();
    REQUIRE(root.is_shown());
}

// button_texts is declared after root and program, so it is destroyed before them; unhooked here,
// the button cannot write to a dead vector while they are torn down.
driven_window::~driven_window()
{
    if (HWND button = item(start_button))
        ::RemoveWindowSubclass(button, record_text, 1);
}

LRESULT CALLBACK driven_window::record_text(HWND control, UINT message, WPARAM w, LPARAM l,
                                            UINT_PTR, DWORD_PTR history)
{
    if (message == WM_SETTEXT && l)
        reinterpret_cast<std::vector<std::wstring> *>(history)->emplace_back(
            reinterpret_cast<const wchar_t *>(l));
    // A subclass has to be removed before its window is gone; this covers a window closed before
    // the destructor runs, when item() finds no button.
    if (message == WM_NCDESTROY)
        ::RemoveWindowSubclass(control, record_text, 1);
    return ::DefSubclassProc(control, message, w, l);
}

HWND driven_window::top() const
{
    return static_cast<HWND>(root.handle());
}

HWND driven_window::item(control_id id) const
{
    return top() ? ::GetDlgItem(top(), id) : nullptr;
}

std::wstring driven_window::text(control_id id) const
{
    HWND control = item(id);
    if (!control)
        return {};
    // The extra character is for the terminating null, which the second resize drops: "开始" needs a
    // buffer of 3 and comes back as 2.
    std::wstring shown(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    shown.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, shown.data(), static_cast<int>(shown.size()))));
    return shown;
}

std::wstring driven_window::title() const
{
    std::array<wchar_t, 256> shown{};
    ::GetWindowTextW(top(), shown.data(), static_cast<int>(shown.size()));
    return shown.data();
}

void driven_window::type(control_id entry, const std::wstring &text)
{
    REQUIRE(::SetWindowTextW(item(entry), text.c_str()));
}

void driven_window::click()
{
    REQUIRE(::PostMessageW(item(start_button), BM_CLICK, 0, 0));
}

void driven_window::press_return(control_id focus, bool keypad)
{
    HWND target = item(focus);
    ::SetFocus(target);
    REQUIRE(::GetFocus() == target);
    // Repeat count 1, the key's scan code, and for the keypad's Enter the extended-key bit.
    const LPARAM pressed = 1 | (0x1c << 16) | (keypad ? 1 << 24 : 0);
    // Bit 30 says the key was down and bit 31 that it is going up: 0x001c0001 becomes 0xc01c0001.
    // The cast comes first because 1 << 31 does not fit an int.
    const LPARAM released = pressed | (1 << 30) | (static_cast<LPARAM>(1) << 31);
    REQUIRE(::PostMessageW(target, WM_KEYDOWN, VK_RETURN, pressed));
    REQUIRE(::PostMessageW(target, WM_CHAR, L'\r', pressed));
    REQUIRE(::PostMessageW(target, WM_KEYUP, VK_RETURN, released));
}

void driven_window::start_run(start way, control_id focus)
{
    switch (way) {
    case start::click:
        click();
        break;
    case start::return_key:
        press_return(focus);
        break;
    case start::keypad_enter:
        press_return(focus, true);
        break;
    }
}

int driven_window::loop_until(std::function<bool()> done_, std::function<void()> each_sample_)
{
    done = std::move(done_);
    each_sample = std::move(each_sample_);
    bars.clear();
    // 15 s of samples, far beyond any run here (a second or so): a run that never ends as
    // asked fails the test rather than hanging it, ended as a close of the window ends it.
    samples_left = 750;
    gave_up = false;
    sampled = this;
    // Timer messages come only when no posted ones wait, so a click posted before the loop is
    // handled before the first sample and its run is not taken for already ended. Without a window
    // the system picks the timer's ID, so the returned one is what must be killed.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, sample);
    REQUIRE(timer);
    const int status = run_message_loop();
    ::KillTimer(nullptr, timer);
    // A tick already queued outlives KillTimer; finding null here, it does nothing.
    sampled = nullptr;
    CHECK_MESSAGE(!gave_up, "the window's loop never came to what the test waits for");
    return status;
}

void CALLBACK driven_window::sample(HWND, UINT, UINT_PTR, DWORD)
{
    driven_window *self = sampled;
    if (!self)
        return;
    self->bars.push_back(self->root.bar_length());
    if (self->each_sample)
        self->each_sample();
    const bool between_runs = self->text(start_button) == L"开始";
    // done() is asked only while the window is shown and no run is under way, so it never sees a
    // half-finished run.
    if (self->root.is_shown() && between_runs && self->done()) {
        ::PostQuitMessage(0);
    } else if (--self->samples_left == 0) {
        self->gave_up = true;
        // The quit is delivered only after the posted messages, so the window handles its close
        // first.
        if (self->root.is_shown())
            ::PostMessageW(self->top(), WM_CLOSE, 0, 0);
        ::PostQuitMessage(0);
    }
}

canvas_colours driven_window::canvas_ends() const
{
    HWND canvas_window = item(canvas);
    if (!canvas_window)
        return {};
    // What is painted now, not at the next pump.
    ::RedrawWindow(canvas_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT area{};
    ::GetClientRect(canvas_window, &area);
    HDC dc = ::GetDC(canvas_window);
    canvas_colours colours;
    if (dc) {
        colours.left = ::GetPixel(dc, 0, area.bottom / 2);
        // The client rectangle's right edge is exclusive: at a width of 300 the last pixel is 299.
        colours.right = ::GetPixel(dc, area.right - 1, area.bottom / 2);
        ::ReleaseDC(canvas_window, dc);
    }
    return colours;
}

std::wstring driven_window::tip_of(control_id id) const
{
    tooltip_search search{top()};
    ::EnumThreadWindows(::GetCurrentThreadId(), find_tooltip, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return {};
    std::wstring tip(4096, L'\0');
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = top();
    // The tool is looked up by the control's handle, so only one registered under its handle is
    // found; otherwise the zeroed buffer gives an empty tip.
    tool.uId = reinterpret_cast<UINT_PTR>(item(id));
    tool.lpszText = tip.data();
    ::SendMessageW(search.found, TTM_GETTEXTW, tip.size(), reinterpret_cast<LPARAM>(&tool));
    tip.resize(std::wstring(tip.c_str()).size());
    return tip;
}

std::wstring driven_window::save_folder() const
{
    return folder.path() + L"\\网易云音乐";
}

std::vector<int> driven_window::child_ids() const
{
    std::vector<int> ids;
    // Siblings come in Z order, which is also the order Tab takes.
    for (HWND child = ::GetWindow(top(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ids.push_back(::GetDlgCtrlID(child));
    return ids;
}

RECT driven_window::frame() const
{
    RECT r{};
    ::GetWindowRect(top(), &r);
    return r;
}

RECT driven_window::client() const
{
    RECT r{};
    ::GetClientRect(top(), &r);
    return r;
}

RECT driven_window::rect_of(control_id id) const
{
    RECT r{};
    ::GetWindowRect(item(id), &r);
    ::MapWindowPoints(nullptr, top(), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

void driven_window::resize_client(SIZE size)
{
    // The adjusted rectangle starts at negative coordinates, so its size is a difference: borders
    // of 8 and a top of 31 turn 400 by 300 into -8, -31, 408, 308, which is 416 by 339.
    RECT wanted{0, 0, size.cx, size.cy};
    ::AdjustWindowRectExForDpi(&wanted, frame_style, FALSE, 0, ::GetDpiForWindow(top()));
    REQUIRE(::SetWindowPos(top(), nullptr, 0, 0, wanted.right - wanted.left,
                           wanted.bottom - wanted.top, SWP_NOMOVE | SWP_NOZORDER));
}

void driven_window::change_dpi(UINT dpi, SIZE client_size)
{
    // The frame as this system draws it, whatever the DPI said: the client comes out as asked.
    RECT suggested{0, 0, client_size.cx, client_size.cy};
    ::AdjustWindowRectExForDpi(&suggested, frame_style, FALSE, 0, ::GetDpiForWindow(top()));
    const RECT now = frame();
    ::OffsetRect(&suggested, now.left - suggested.left, now.top - suggested.top);
    ::SendMessageW(top(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&suggested));
}

bool driven_window::children_share_a_font() const
{
    const HFONT first = font_of(item(playlist_id_label));
    if (!first)
        return false;
    for (HWND child = ::GetWindow(top(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (font_of(child) != first)
            return false;
    return true;
}

int driven_window::font_height() const
{
    LOGFONTW font{};
    if (!::GetObjectW(font_of(item(playlist_id_label)), sizeof font, &font))
        return 0;
    // lfHeight is negative when it gives the character height rather than the cell height.
    return std::abs(font.lfHeight);
}
