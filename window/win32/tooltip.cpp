/*
 * Keeps one tooltip control for a window and, in with_tip, the controls that have a tool in it.
 * create() has to come first: before it, and again after forget(), set() and set_font() do
 * nothing. set() chooses between adding, updating and deleting a tool by the text and by with_tip,
 * which therefore has to match what the tooltip control holds.
 */
#include "window/win32/tooltip.h"

#include "window/win32/last_error.h"

#include <commctrl.h>

#include <algorithm>

namespace {

TTTOOLINFOW tool_of(HWND owner, HWND control, const std::wstring &text)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // uId is a window handle here and not a number, and the tooltip subclasses that control to see
    // its mouse messages, so nobody has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // The control copies the text.
    tool.lpszText = const_cast<wchar_t *>(text.c_str());
    return tool;
}

} // namespace

void tooltip::create(HWND owner_)
{
    owner = owner_;
    tips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    if (!tips)
        throw_last_error("CreateWindowExW(tooltips)");
}

void tooltip::set_font(HFONT font, UINT dpi)
{
    if (!tips)
        return;
    ::SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Only with a width do the line breaks of a tip break its lines.
    ::SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, ::MulDiv(400, static_cast<int>(dpi), 96));
}

void tooltip::forget()
{
    tips = nullptr;
    with_tip.clear();
}

void tooltip::set(HWND control, const std::wstring &text)
{
    if (!tips)
        return;
    TTTOOLINFOW tool = tool_of(owner, control, text);
    const auto found = std::find(with_tip.begin(), with_tip.end(), control);
    if (text.empty()) {
        // Empty text for a control without a tip sends nothing.
        if (found != with_tip.end()) {
            ::SendMessageW(tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            with_tip.erase(found);
        }
    } else if (found != with_tip.end()) {
        ::SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    } else {
        if (!::SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
            throw_last_error("TTM_ADDTOOLW");
        // Noted only once the tool was added, so that after a failure the next set() adds again
        // and does not update a tool that isn't there.
        with_tip.push_back(control);
    }
}
