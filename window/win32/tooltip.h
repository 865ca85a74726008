#pragma once

#include "downloading/disk/windows_api.h"

#include <string>
#include <vector>

// The tooltips of a window's controls: one tooltip control, owned by the window and destroyed
// with it, with a tool for every control that has a tip. A tip may have several lines.
class tooltip {
public:
    // Made once the owner exists.
    void create(HWND owner);
    // Empty takes the control's tip away.
    void set(HWND control, const std::wstring &text);
    // The owner was destroyed, and the tooltip control with it.
    void forget();
    // Tips in the window's font, their lines as wide as the DPI allows.
    void set_font(HFONT font, UINT dpi);

private:
    HWND owner = nullptr;
    HWND tips = nullptr;
    std::vector<HWND> with_tip;
};
