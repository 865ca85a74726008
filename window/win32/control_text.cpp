/*
 * Reads and sets a Win32 control's text, converting between the program's UTF-8 and the system's
 * UTF-16. With a null control, text() gives nullopt and the setters do nothing.
 */
#include "window/win32/control_text.h"

#include "window/win32/last_error.h"
#include "window/win32/utf16.h"

#include <utility>

control_text::control_text(HWND control_, tooltip &tips_, std::function<void()> changed_)
    : control(control_)
    , tips(tips_)
    , changed(std::move(changed_))
{
}

std::optional<std::string> control_text::text() const
{
    if (!control)
        return std::nullopt;
    // One more for the terminating null; the resize below then keeps only the characters copied.
    std::wstring shown(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    const int length = ::GetWindowTextW(control, shown.data(), static_cast<int>(shown.size()));
    shown.resize(static_cast<std::size_t>(length));
    return to_utf8(shown);
}

void control_text::set_text(const std::string &value)
{
    if (!control)
        return;
    if (!::SetWindowTextW(control, to_utf16(value).c_str()))
        throw_last_error("SetWindowTextW");
    // Reached only once the text was set, since a failure throws; an empty callback is skipped.
    if (changed)
        changed();
}

void control_text::set_tip(const std::string &value)
{
    if (control)
        tips.set(control, to_utf16(value));
}
