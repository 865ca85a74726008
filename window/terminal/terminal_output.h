#pragma once

#include <cstddef>
#include <string>

// Where the command line prints: standard output, a terminal or not. Texts are UTF-8; a Windows
// console is given them in UTF-16, a redirected stream their UTF-8 bytes.
class terminal_output {
public:
    terminal_output();

    bool is_terminal() const { return terminal; }
    // The terminal's width in columns; 80 when it does not say.
    std::size_t columns() const;
    // Written at once, in one piece.
    void write(const std::string &text) const;

private:
    bool terminal;
};
