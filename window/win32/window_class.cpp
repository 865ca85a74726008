/*
 * Registers the window class on first use and shares that registration among its holders. The
 * static reference is weak, so it finds a live registration without keeping it: the last holder
 * gone unregisters the class, and a later acquire() registers it anew.
 */
#include "window/win32/window_class.h"

#include "window/win32/icon_resource.h"
#include "window/win32/last_error.h"

#include <array>
#include <string_view>

// The procedure counts only in a call that registers; while a share lives, the one passed is
// ignored.
std::shared_ptr<window_class> window_class::acquire(WNDPROC procedure)
{
    static std::weak_ptr<window_class> registered;
    std::shared_ptr<window_class> shared = registered.lock();
    if (!shared) {
        // A plain new, as make_shared cannot reach the private constructor. If it throws,
        // registered stays as it was and the next call tries again.
        shared.reset(new window_class(procedure));
        registered = shared;
    }
    return shared;
}

window_class::window_class(WNDPROC procedure)
    : instance(::GetModuleHandleW(nullptr))
{
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = CS_HREDRAW | CS_VREDRAW;
    description.lpfnWndProc = procedure;
    description.hInstance = instance;
    // The icon of the program's resources; a test program has none and gets the system's. Shared
    // icons are the system's to free.
    description.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(MELVORAN_ICON));
    description.hIconSm = static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(MELVORAN_ICON), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour stands in for a brush as its index plus 1, so that index 0 is not taken for
    // null.
    description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    description.lpszClassName = name;
    if (!::RegisterClassExW(&description))
        throw_last_error("RegisterClassExW");
}

window_class::~window_class()
{
    ::UnregisterClassW(name, instance);
}

bool is_of_window_class(HWND window)
{
    // A name too long for the array is cut to 63 characters, still longer than ours, so it cannot
    // match by being cut. A length of 0 is a failed call and counts as no.
    std::array<wchar_t, 64> found{};
    const int length = ::GetClassNameW(window, found.data(), static_cast<int>(found.size()));
    return length > 0 &&
           std::wstring_view(found.data(), static_cast<std::size_t>(length)) == window_class::name;
}
