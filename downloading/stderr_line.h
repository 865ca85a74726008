#pragma once

#include <iostream>
#include <string>

// One line of the program's own on stderr, where a user started from a terminal reads why.
inline void stderr_line(const std::string &text)
{
    std::cerr << "melvoran: " << text << '\n';
}
