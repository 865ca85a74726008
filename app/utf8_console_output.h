#pragma once

#include "downloading/disk/windows_api.h"

// The console's code page for the engine's stderr lines, UTF-8 while the program runs.
class utf8_console_output {
public:
    utf8_console_output()
        : before(::GetConsoleOutputCP())
    {
        ::SetConsoleOutputCP(CP_UTF8);
    }
    ~utf8_console_output()
    {
        if (before != 0)
            ::SetConsoleOutputCP(before);
    }
    utf8_console_output(const utf8_console_output &) = delete;
    utf8_console_output &operator=(const utf8_console_output &) = delete;

private:
    UINT before;
};
