#pragma once

#include <stdexcept>
#include <string>

// A song's folder or file could not be used on Windows. The message, in UTF-8, names the path
// and gives the system's reason.
class win32_file_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<what> <path>: <the system's text for the error code> (error <code>)", in UTF-8.
win32_file_error win32_error(const std::string &what, const std::wstring &path, unsigned long code);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8(const std::wstring &text);
