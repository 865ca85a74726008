// The program's start, as app/windows_main.cpp makes it, up to its window's first paint: the
// same console, controls, window and application, only a loop that quits once painted
// (first_paint.h). Set beside bare_window_probe.exe by scripts/windows_startup.sh.

#include "app/windows_console.h"
#include "bench/windows/first_paint.h"
#include "downloading/couldmusic.h"
#include "window/win32/win32_window.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    attach_parent_console();
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    if (!::InitCommonControlsEx(&classes))
        return 1;
    win32_window root;
    couldmusic program(&root);
    root.show();
    return run_until_painted();
}
