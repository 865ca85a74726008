#pragma once

#include "downloading/disk/windows_api.h"

#include <memory>

// The top-level window's class, registered while some window of it lives: every window holds a
// share, and the last one gone unregisters it.
class window_class {
public:
    static constexpr const wchar_t *name = L"melvoran_window";

    static std::shared_ptr<window_class> acquire(WNDPROC procedure);

    window_class(const window_class &) = delete;
    window_class &operator=(const window_class &) = delete;
    ~window_class();

private:
    explicit window_class(WNDPROC procedure);

    HINSTANCE instance;
};

// Whether the window is one of that class.
bool is_of_window_class(HWND window);
