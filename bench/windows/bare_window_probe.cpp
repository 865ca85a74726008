// The start-up yardstick: a bare Win32 window of the same size, made and shown the way the
// program's is, with nothing in it; it quits once painted. Started as the program is
// (scripts/windows_startup.sh), its time is what any window costs under the same system.

#include "bench/windows/first_paint.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = ::DefWindowProcW;
    description.hInstance = instance;
    description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    description.lpszClassName = L"bare_window";
    if (!::RegisterClassExW(&description))
        return 1;
    HWND window = ::CreateWindowExW(0, description.lpszClassName, L"Melvoran", WS_OVERLAPPEDWINDOW,
                                    600, 300, 276, 139, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ::ShowWindow(window, SW_SHOWDEFAULT);
    ::UpdateWindow(window);
    const int status = run_until_painted();
    ::DestroyWindow(window);
    ::UnregisterClassW(description.lpszClassName, instance);
    return status;
}
