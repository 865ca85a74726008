// The program's command line on Windows: melvoran.com, a console program beside melvoran.exe.
// cmd and PowerShell take the .com before the .exe of one name, so "melvoran <link>" typed in
// the program's folder runs here, in the console, and the shell waits for its end; a
// double-click on melvoran.exe opens the window with no console at all. Without arguments it
// opens the window too.

#include "app/utf8_console_output.h"
#include "downloading/disk/windows_api.h"
#include "downloading/stderr_line.h"
#include "downloading/text/utf16.h"
#include "window/terminal/run_from_command_line.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct handle_closer {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using owned_handle = std::unique_ptr<void, handle_closer>;

// melvoran.exe beside this program, started on its own: the window.
int open_window()
{
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    std::wstring command = L"\"" + path.substr(0, path.find_last_of(L'.')) + L".exe\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
        stderr_line("cannot start the window: error " + std::to_string(::GetLastError()));
        return 1;
    }
    const owned_handle process(started.hProcess);
    const owned_handle thread(started.hThread);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2)
        return open_window();
    const utf8_console_output console;
    // "--list -" reads its bytes as they are: a UTF-16 list, and no end at a 0x1A byte.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    std::vector<std::string> arguments;
    for (int at = 1; at < argc; ++at)
        arguments.push_back(utf8_of_wide(argv[at]));
    return run_from_command_line(arguments);
}
