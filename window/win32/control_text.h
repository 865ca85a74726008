#pragma once

#include "downloading/disk/windows_api.h"
#include "downloading/text_widget.h"
#include "window/win32/tooltip.h"

#include <functional>
#include <optional>
#include <string>

// The text of one of the window's controls, an edit or the button, and its tip. Once the
// window is destroyed it touches the control no more: text() is none and changes are dropped.
class control_text : public text_widget {
public:
    // changed, when given, is called after every set_text, for a layout that follows the text.
    control_text(HWND control, tooltip &tips, std::function<void()> changed = {});

    std::optional<std::string> text() const override;
    void set_text(const std::string &value) override;
    void set_tip(const std::string &value) override;

    // The control was destroyed with its window.
    void forget() { control = nullptr; }

private:
    HWND control;
    tooltip &tips;
    std::function<void()> changed;
};
