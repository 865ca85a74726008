/*
 * Prints text to standard output through the system's own calls, one implementation for Windows
 * and one for the rest. The constructor decides once whether the output is a terminal; on Windows
 * write() then picks the console call or the byte loop by it. A failure is noted, not thrown, and
 * a later write still tries.
 */
#include "window/terminal/terminal_output.h"

#ifdef _WIN32
#include "downloading/disk/windows_api.h"
#include "downloading/text/utf16.h"
#else
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <system_error>

namespace {

constexpr std::size_t default_columns = 80;

} // namespace

void terminal_output::note_failure(const std::string &reason)
{
    if (!failed_because)
        failed_because = reason;
}

#ifdef _WIN32

terminal_output::terminal_output()
{
    DWORD mode = 0;
    // Fails on a handle that is no console, such as a file or a pipe, which tells redirected
    // output.
    terminal = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    // The rewritten line's escapes, which consoles before Windows 10 would print as they are.
    if (terminal)
        ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE),
                         mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::size_t terminal_output::columns() const
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &screen))
        return default_columns;
    // Right is the last column inside the window, hence the 1: edges 0 and 119 make 120 columns.
    return static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
}

void terminal_output::write(const std::string &text)
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const auto failed = [this] {
        note_failure(std::system_category().message(static_cast<int>(::GetLastError())));
    };
    if (terminal) {
        const std::wstring wide = wide_of(text);
        DWORD written = 0;
        if (!::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
            failed();
        return;
    }
    for (std::size_t at = 0; at < text.size();) {
        DWORD written = 0;
        // May take only part of the bytes, so the loop goes on after them; none taken ends it, or
        // it could spin forever.
        if (!::WriteFile(out, text.data() + at, static_cast<DWORD>(text.size() - at), &written,
                         nullptr) ||
            written == 0) {
            failed();
            return;
        }
        at += written;
    }
}

#else

terminal_output::terminal_output()
    : terminal(::isatty(STDOUT_FILENO) == 1)
{
}

std::size_t terminal_output::columns() const
{
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return default_columns;
    return size.ws_col;
}

void terminal_output::write(const std::string &text)
{
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data() + at, text.size() - at);
        // A signal came before any byte was taken: the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A return of 0 sets no errno, so EIO gives the reason.
            note_failure(std::generic_category().message(written < 0 ? errno : EIO));
            return;
        }
        at += static_cast<std::size_t>(written);
    }
}

#endif
