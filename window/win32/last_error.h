#pragma once

// A failed system call as an exception: std::system_error with GetLastError()'s code and the
// call's name.
[[noreturn]] void throw_last_error(const char *call);
