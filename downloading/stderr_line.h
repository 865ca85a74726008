#pragma once

#include <iostream>
#include <string>

// One line of the program's own on stderr, where a user started from a terminal reads why. It
// goes out in one piece, so that lines of the disk workers and of the window's thread do not mix.
inline void stderr_line(const std::string &text)
{
    std::cerr << "melvoran: " + text + '\n';
}
