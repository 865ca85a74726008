/*
 * Puts the program on the screen with the system's own controls and routes the window's messages.
 * The public class forwards to its state, whose address travels through CreateWindowExW into the
 * window's user data, where window_procedure() finds it for later messages. The constructor makes
 * only a bare top-level window; create_children() fills it, binds the program's texts to the
 * controls and gives it its font and size. Closing the window leaves the state alive but marked
 * destroyed, so a program still at work can go on calling draw_bar() and is_shown().
 */
#include "window/win32/win32_window.h"

#include "downloading/couldmusic.h"
#include "window/layout.h"
#include "window/win32/canvas.h"
#include "window/win32/grid_layout.h"
#include "window/win32/last_error.h"
#include "window/win32/message_pump.h"
#include "window/win32/ui_font.h"
#include "window/win32/utf16.h"
#include "window/win32/window_state.h"

#include <array>

namespace {

// WS_CLIPCHILDREN leaves the children out when the window's background is painted, which spares
// them flicker on a resize.
constexpr DWORD window_style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD window_ex_style = 0;

int scaled(int pixels, UINT dpi)
{
    return ::MulDiv(pixels, static_cast<int>(dpi), 96);
}

// Made with no size or place, which lay_out_children() gives it later. For a child window the menu
// argument carries the id that GetDlgItem finds it by.
HWND create_child(HWND parent, DWORD ex_style, const wchar_t *kind, const std::wstring &text,
                  DWORD style, control_id id)
{
    HWND made = ::CreateWindowExW(ex_style, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0,
                                  0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (!made)
        throw_last_error("CreateWindowExW(child)");
    return made;
}

// Converted on the first call and kept, as every layout measures them again.
const std::array<std::wstring, 3> &label_texts()
{
    static const std::array<std::wstring, 3> texts{to_utf16(window_layout::playlist_label),
                                                   to_utf16(window_layout::song_label),
                                                   to_utf16(window_layout::status_label)};
    return texts;
}

} // namespace

win32_window::state::state()
{
    // Messages arrive while this call is still running; window_procedure() has set window by then,
    // and the assignment stores the same handle again.
    window = ::CreateWindowExW(window_ex_style, window_class::name,
                               to_utf16(window_layout::title).c_str(), window_style, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               ::GetModuleHandleW(nullptr), this);
    if (!window)
        throw_last_error("CreateWindowExW");
    dpi = ::GetDpiForWindow(window);
}

win32_window::state::~state()
{
    if (window) {
        // Set before DestroyWindow, which sends WM_DESTROY to handle() within the call. The
        // members are still whole then; font is deleted only afterwards, and registered, declared
        // first, goes last, when no window uses the class any more.
        owner_destroys = true;
        ::DestroyWindow(window);
    }
}

win32_window::state *win32_window::state::of(HWND any)
{
    // A message is often for a child, such as the edit with the focus, so the search goes up to
    // the top-level window. Its class is checked before the user data is read, as in a foreign
    // window that value is no state.
    HWND top = any ? ::GetAncestor(any, GA_ROOT) : nullptr;
    if (!top || !is_of_window_class(top))
        return nullptr;
    return reinterpret_cast<state *>(::GetWindowLongPtrW(top, GWLP_USERDATA));
}

HWND win32_window::state::child(control_id id) const
{
    return ::GetDlgItem(window, id);
}

void win32_window::state::create_children(couldmusic &program_)
{
    // Tab goes through the controls in their order of creation, and the layout keeps it by
    // SWP_NOZORDER.
    const std::array<control_id, 3> labels{playlist_id_label, song_id_label, song_name_label};
    const std::array<control_id, 3> entries{playlist_id_entry, song_id_entry, song_name_entry};
    for (std::size_t row = 0; row < labels.size(); ++row) {
        create_child(window, 0, L"STATIC", label_texts()[row], SS_LEFT | SS_NOPREFIX, labels[row]);
        create_child(window, WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL,
                     entries[row]);
    }
    // Drawn by this window; its text names it for a screen reader.
    create_child(window, 0, L"STATIC", to_utf16(window_layout::canvas_name), SS_OWNERDRAW, canvas);
    create_child(window, 0, L"BUTTON", L"", WS_TABSTOP | BS_PUSHBUTTON, start_button);
    tips.create(window);

    playlist_text.emplace(child(playlist_id_entry), tips);
    song_text.emplace(child(song_id_entry), tips);
    status_text.emplace(child(song_name_entry), tips);
    // Column 0 is as wide as the button's text needs.
    button_text.emplace(child(start_button), tips, [this] { lay_out_children(); });
    program = &program_;
    // The pointers lead into this state's own optionals, so they hold only as long as the state
    // lives.
    program->playlist_id.bind(&*playlist_text);
    program->song_id.bind(&*song_text);
    program->song_name.bind(&*status_text);
    program->var.bind(&*button_text);
    focus = child(playlist_id_entry);
    // Before place(), as lay_out_children() returns at once while there is no font. For the same
    // reason a text set on the button before this moves nothing.
    apply_font();
    place();
}

// The Linux window's geometry: its client area 260 x 100 and its frame's corner at 600, 300, in
// pixels at 96 DPI.
void win32_window::state::place()
{
    // The client area at the origin grows outwards by the frame, so left and top turn negative and
    // only the differences below are of use. At 144 DPI a client area of 260 x 100 is 390 x 150
    // before the frame is added.
    RECT frame{0, 0, scaled(window_layout::width, dpi), scaled(window_layout::height, dpi)};
    if (!::AdjustWindowRectExForDpi(&frame, window_style, FALSE, window_ex_style, dpi))
        throw_last_error("AdjustWindowRectExForDpi");
    const UINT screen_dpi = ::GetDpiForSystem();
    ::SetWindowPos(window, nullptr, scaled(window_layout::left, screen_dpi),
                   scaled(window_layout::top, screen_dpi), frame.right - frame.left,
                   frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos sends WM_SIZE only when the size changes, so the children are laid out here in
    // either case.
    lay_out_children();
}

void win32_window::state::apply_font()
{
    // Made before anything is changed: if this throws, the children keep the old font, which is
    // still owned.
    owned_font made = ui_font(dpi);
    for (HWND control = ::GetWindow(window, GW_CHILD); control;
         control = ::GetWindow(control, GW_HWNDNEXT))
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), TRUE);
    // The tooltip control is a popup and not a child, so the walk above does not meet it.
    tips.set_font(made.get(), dpi);
    // The old one only once no control uses it.
    font = std::move(made);
}

void win32_window::state::lay_out_children()
{
    // Before the first apply_font() there is nothing to measure with, and after WM_DESTROY nothing
    // to move.
    if (!font || destroyed)
        return;
    RECT client{};
    ::GetClientRect(window, &client);
    const grid_measures measures = measure_grid(window, font.get(), dpi, label_texts(),
                                                to_utf16(button_text->text().value_or("")));
    const grid_cells cells = lay_out_grid({client.right, client.bottom}, measures);
    // Has to match the order of lay_out_grid()'s cells, where 6 is the canvas and 7 the button.
    const std::array<control_id, 8> order{
        playlist_id_label, playlist_id_entry, song_id_label, song_id_entry,
        song_name_label,   song_name_entry,   canvas,        start_button};
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(order.size()));
    // Each call may return a new handle, which replaces the one before. Null means the batch has
    // failed and must be neither continued nor ended, hence the test here and before
    // EndDeferWindowPos.
    for (std::size_t at = 0; at < order.size() && moves; ++at) {
        const RECT &cell = cells[at];
        moves = ::DeferWindowPos(moves, child(order[at]), nullptr, cell.left, cell.top,
                                 cell.right - cell.left, cell.bottom - cell.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!moves || !::EndDeferWindowPos(moves))
        throw_last_error("DeferWindowPos");
}

// Runs within the delivery of the key or click that asked for it, so further messages wait until
// the run returns or calls handle_pending_events() itself. Before create_children() there is no
// program and nothing happens.
void win32_window::state::start()
{
    if (program)
        program->run();
}

// Asked by the message loops before they translate a message. One taken is neither translated nor
// dispatched, so taking a WM_KEYDOWN also keeps its WM_CHAR from being made.
bool win32_window::state::take_key(const MSG &message)
{
    if (destroyed || !program)
        return false;
    switch (message.message) {
    case WM_KEYDOWN:
        if (message.wParam == VK_RETURN) {
            start();
            return true;
        }
        if (message.wParam == VK_TAB) {
            // The high bit says the key is down, which makes the SHORT negative.
            const bool back = ::GetKeyState(VK_SHIFT) < 0;
            if (HWND next = ::GetNextDlgTabItem(window, ::GetFocus(), back))
                ::SetFocus(next);
            return true;
        }
        return false;
    case WM_CHAR:
        // Their characters would reach an edit as a beep.
        return message.wParam == L'\r' || message.wParam == L'\t';
    default:
        return false;
    }
}

// A message that returns from the switch is done with; one that breaks out of it gets the system's
// default handling too.
LRESULT win32_window::state::handle(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    // Also sent on minimising, with a client area of 0 x 0: column 1 then comes out negative and
    // cell() makes it 0.
    case WM_SIZE:
        lay_out_children();
        return 0;
    case WM_COMMAND:
        // The edits send WM_COMMAND as well, for changes and focus, so both the id and the code
        // are compared.
        if (LOWORD(w) == start_button && HIWORD(w) == BN_CLICKED) {
            start();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(l);
        if (item->CtlID != canvas)
            break;
        paint_canvas(item->hDC, item->rcItem, bar, dpi);
        // Tells the system that the item has been drawn.
        return TRUE;
    }
    case WM_DPICHANGED: {
        // The DPI comes first, as the font and the layout are made from it, and the font before
        // SetWindowPos, whose WM_SIZE measures the texts in it.
        dpi = HIWORD(w);
        apply_font();
        // The system's rectangle is already scaled for the new DPI. place() would instead move the
        // window back to its first corner.
        const RECT &suggested = *reinterpret_cast<const RECT *>(l);
        ::SetWindowPos(window, nullptr, suggested.left, suggested.top,
                       suggested.right - suggested.left, suggested.bottom - suggested.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        // The size in pixels may be unchanged, and with it no WM_SIZE.
        lay_out_children();
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_ACTIVATE:
        // The focus comes back to the child that had it, as in a dialog.
        if (LOWORD(w) == WA_INACTIVE) {
            // The child still has the focus when this message comes. If no child has it, the one
            // noted earlier stays.
            HWND had = ::GetFocus();
            if (had && ::IsChild(window, had))
                focus = had;
        }
        break;
    // On activation the default handling of WM_ACTIVATE gives the focus to the top-level window,
    // which passes it on here.
    case WM_SETFOCUS:
        if (focus)
            ::SetFocus(focus);
        return 0;
    case WM_DESTROY:
        // Comes before the children are destroyed, while the state may live on for long, so every
        // holder of a control's handle is told to drop it now.
        destroyed = true;
        for (auto *text : {&playlist_text, &song_text, &status_text, &button_text})
            if (*text)
                (*text)->forget();
        tips.forget();
        if (!owner_destroys)
            ::PostQuitMessage(0);
        return 0;
    // The last message of the window. With the user data cleared, of() and window_procedure() find
    // no state any more, and the null handle keeps ~state() from destroying the window a second
    // time.
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window = nullptr;
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, w, l);
}

LRESULT CALLBACK win32_window::state::window_procedure(HWND window, UINT message, WPARAM w,
                                                       LPARAM l)
{
    // lpCreateParams is the this that state() passed to CreateWindowExW. That call has not
    // returned yet, so window is set here for handle(), which uses the member.
    if (message == WM_NCCREATE) {
        auto *self = static_cast<state *>(reinterpret_cast<CREATESTRUCTW *>(l)->lpCreateParams);
        self->window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<state *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come even before WM_NCCREATE has stored the state.
    if (!self)
        return ::DefWindowProcW(window, message, w, l);
    // No exception may cross the system's frames: the loop that dispatched the message
    // rethrows it.
    try {
        return self->handle(message, w, l);
    } catch (...) {
        keep_for_pump(std::current_exception());
        return 0;
    }
}

win32_window::win32_window()
    : self(std::make_unique<state>())
{
}

// Defaulted here and not in the header, as unique_ptr needs the complete state to delete it.
win32_window::~win32_window() = default;

void win32_window::lay_out(couldmusic &program)
{
    self->create_children(program);
}

// Only notes the length and marks the canvas; the drawing follows with a later WM_DRAWITEM. After
// the window is closed the length is still kept for bar_length(). FALSE leaves the background
// unerased.
void win32_window::draw_bar(double length)
{
    self->bar = length;
    if (!self->destroyed)
        ::InvalidateRect(self->child(canvas), nullptr, FALSE);
}

// A failure kept from a window procedure comes out of this call as an exception.
void win32_window::handle_pending_events()
{
    pump_pending_messages();
}

// False before show() too, as the window is made without WS_VISIBLE. A minimised window still
// counts as shown.
bool win32_window::is_shown() const
{
    return self->window && !self->destroyed && ::IsWindowVisible(self->window);
}

// Null once the window has been closed.
void *win32_window::handle() const
{
    return self->window;
}

// UpdateWindow has the window painted at once instead of when the message loop gets to it.
void win32_window::show()
{
    ::ShowWindow(self->window, SW_SHOWDEFAULT);
    ::UpdateWindow(self->window);
}

double win32_window::bar_length() const
{
    return self->bar;
}
