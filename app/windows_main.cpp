// The program on Windows: the window, the application in it, and the window's messages until it
// is closed.

#include "app/windows_console.h"
#include "downloading/couldmusic.h"
#include "downloading/disk/windows_api.h"
#include "downloading/stderr_line.h"
#include "window/win32/utf16.h"
#include "window/win32/win32_window.h"

#include <commctrl.h>

#include <exception>
#include <string>

namespace {

// Started from Explorer there is no console to read stderr on: the reason shows in a box too.
int failed(const std::string &reason)
{
    stderr_line(reason);
    ::MessageBoxW(nullptr, to_utf16("Melvoran 无法继续运行：" + reason).c_str(), L"Melvoran",
                  MB_OK | MB_ICONERROR);
    return 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    attach_parent_console();
    // The tooltips' class; the other controls are the system's own.
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    if (!::InitCommonControlsEx(&classes))
        return failed("InitCommonControlsEx failed");
    try {
        win32_window root;
        couldmusic program(&root);
        root.show();
        return run_message_loop();
    } catch (const std::exception &failure) {
        return failed(failure.what());
    }
}
