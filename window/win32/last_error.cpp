/*
 * Turns the thread's last error into an exception, so it must be called before anything else
 * resets that code.
 */
#include "window/win32/last_error.h"

#include "downloading/disk/windows_api.h"

#include <system_error>

void throw_last_error(const char *call)
{
    const auto code = static_cast<int>(::GetLastError());
    throw std::system_error(code, std::system_category(), call);
}
