#include "app/windows_console.h"

#include "downloading/disk/windows_api.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <streambuf>

namespace {

struct handle_closer {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

// Unbuffered writes to the console, for a C++ stream whose C stream cannot be reopened.
class console_buffer : public std::streambuf {
public:
    console_buffer()
    {
        HANDLE opened =
            ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (opened != INVALID_HANDLE_VALUE)
            console.reset(opened);
    }

    bool usable() const { return console != nullptr; }

protected:
    std::streamsize xsputn(const char *text, std::streamsize size) override
    {
        for (std::streamsize at = 0; at < size;) {
            DWORD written = 0;
            if (!::WriteFile(console.get(), text + at, static_cast<DWORD>(size - at), &written,
                             nullptr) ||
                written == 0)
                return at;
            at += written;
        }
        return size;
    }

    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::unique_ptr<void, handle_closer> console;
};

bool redirected(DWORD stream)
{
    const DWORD type = ::GetFileType(::GetStdHandle(stream));
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// Some C runtimes will not reopen a stream that had no descriptor at start, which is how a
// GUI program's streams begin; the C++ stream then writes to the console itself.
void reopen(std::FILE *stream, std::ostream &cxx)
{
    std::FILE *reopened = nullptr;
    // Those runtimes may still report success, so the stream is what counts.
    if (freopen_s(&reopened, "CONOUT$", "w", stream) == 0 && reopened) {
        if (stream == stderr)
            std::setvbuf(stream, nullptr, _IONBF, 0); // reopened, it may come back buffered
        cxx.clear();                                  // forgets writes that failed before
        return;
    }
    static console_buffer console;
    if (console.usable()) {
        cxx.rdbuf(&console);
        cxx.clear();
    }
}

} // namespace

void attach_parent_console()
{
    const bool keep_out = redirected(STD_OUTPUT_HANDLE);
    const bool keep_err = redirected(STD_ERROR_HANDLE);
    if (keep_out && keep_err)
        return;
    // Denied means a console is attached already, which serves as well.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
        return;
    // The shell does not wait for a GUI program, so a Ctrl+C typed at its next prompt would
    // reach this process too and end it; the window is the way to close it.
    ::SetConsoleCtrlHandler(nullptr, TRUE);
    if (!keep_out)
        reopen(stdout, std::cout);
    if (!keep_err)
        reopen(stderr, std::cerr);
}
