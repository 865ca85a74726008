#pragma once

#include "downloading/disk/windows_api.h"

// The message loop of the start-up probes, run once the window is shown and updated: it
// dispatches as a program's loop does and returns once no message waits, which is when the
// window and its children have painted, nothing being left to paint.
inline int run_until_painted()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return static_cast<int>(message.wParam);
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
