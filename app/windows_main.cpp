// The program on Windows: the window, the application in it, and the window's messages until it
// is closed. With arguments it runs them as melvoran.com does, on the console it was started
// from where there is one, so that a scheduled task pointed at it ends with their runs.

#include "app/utf8_console_output.h"
#include "app/windows_console.h"
#include "downloading/couldmusic.h"
#include "downloading/disk/windows_api.h"
#include "downloading/stderr_line.h"
#include "downloading/text/utf16.h"
#include "window/terminal/run_from_command_line.h"
#include "window/win32/utf16.h"
#include "window/win32/win32_window.h"

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// Started from Explorer there is no console to read stderr on: the reason shows in a box too.
int failed(const std::string &reason)
{
    stderr_line(reason);
    ::MessageBoxW(nullptr, to_utf16("Melvoran 无法继续运行：" + reason).c_str(), L"Melvoran",
                  MB_OK | MB_ICONERROR);
    return 1;
}

struct local_freer {
    void operator()(wchar_t **arguments) const { ::LocalFree(arguments); }
};

// The arguments after the program's name, as wmain would be given them.
std::vector<std::string> arguments_given()
{
    int count = 0;
    const std::unique_ptr<wchar_t *, local_freer> given(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    for (int at = 1; given && at < count; ++at)
        arguments.push_back(utf8_of_wide(given.get()[at]));
    return arguments;
}

struct handle_closer {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

// A GUI program attached to a console may keep empty standard handles, where the command line's
// output looks: while this lives, standard output is the console's when it had none.
class console_standard_output {
public:
    console_standard_output()
    {
        if (::GetStdHandle(STD_OUTPUT_HANDLE) != nullptr || ::GetConsoleWindow() == nullptr)
            return;
        HANDLE opened =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (opened == INVALID_HANDLE_VALUE)
            return;
        console.reset(opened);
        ::SetStdHandle(STD_OUTPUT_HANDLE, opened);
    }
    ~console_standard_output()
    {
        if (console)
            ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    }
    console_standard_output(const console_standard_output &) = delete;
    console_standard_output &operator=(const console_standard_output &) = delete;

private:
    std::unique_ptr<void, handle_closer> console;
};

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    attach_parent_console();
    if (const std::vector<std::string> arguments = arguments_given(); !arguments.empty()) {
        const utf8_console_output console;
        const console_standard_output output;
        ::_setmode(::_fileno(stdin), _O_BINARY);
        return run_from_command_line(arguments);
    }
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
