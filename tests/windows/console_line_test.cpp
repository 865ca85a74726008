// Starts a GUI program as a shell does, with no standard handles, and reads this program's
// console screen for its stderr line. Needs a console of its own: under Wine, a terminal. Takes
// any doctest options; doctest's own lines on the screen hold none of the lines looked for.

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "run_doctest.h"
#include "scratch_folder.h"

#include <string>

namespace {

std::wstring console_text()
{
    const owned_handle screen = owned(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!screen || !::GetConsoleScreenBufferInfo(screen.get(), &info))
        return {};
    std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(screen.get(), text.data(), static_cast<DWORD>(text.size()),
                                  {0, 0}, &read);
    text.resize(read);
    return text;
}

std::wstring beside_this_program(const std::wstring &name)
{
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

// Runs the writer with the line, its stderr into the file if one is given. False when it
// could not be run or failed.
bool run_writer(const std::wstring &mode, const std::wstring &line, HANDLE stderr_file)
{
    std::wstring command =
        L"\"" + beside_this_program(L"gui_line_writer.exe") + L"\" " + mode + L" \"" + line + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = stderr_file;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, stderr_file != nullptr, 0,
                          nullptr, nullptr, &startup, &started))
        return false;
    const owned_handle process = owned(started.hProcess);
    const owned_handle thread = owned(started.hThread);
    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD status = 1;
    ::GetExitCodeProcess(process.get(), &status);
    return status == 0;
}

bool on_console(const std::wstring &line)
{
    return console_text().find(L"melvoran: " + line) != std::wstring::npos;
}

} // namespace

TEST_CASE("a GUI program's stderr line reaches the console it was started from")
{
    REQUIRE_MESSAGE(!console_text().empty(), "this program has no console screen to read");

    SUBCASE("not without the call")
    {
        // Without the call the line is lost: the start gives the writer no way to the console.
        const std::wstring alone = L"line of a program alone";
        CHECK(run_writer(L"alone", alone, nullptr));
        CHECK(!on_console(alone));
    }
    SUBCASE("with the call")
    {
        const std::wstring attached = L"line of a program attached";
        CHECK(run_writer(L"attach", attached, nullptr));
        CHECK(on_console(attached));
    }
    SUBCASE("a redirected stream stays where it was sent")
    {
        const scratch_folder scratch;
        const std::wstring path = scratch.path() + L"\\stderr.txt";
        const std::wstring redirected = L"line of a program redirected";
        {
            SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
            const owned_handle file = owned(::CreateFileW(
                path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_NEW, 0, nullptr));
            REQUIRE(file != nullptr);
            CHECK(run_writer(L"attach", redirected, file.get()));
        }
        CHECK(!on_console(redirected));
        const std::string in_file = "melvoran: " + utf8(redirected) + "\r\n"; // a text-mode stream
        CHECK(read_file(path) == in_file);
    }
}

int wmain(int argc, wchar_t **argv)
{
    return run_doctest(argv[0], {argv + 1, argv + argc});
}
