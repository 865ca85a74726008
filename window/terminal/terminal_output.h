#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Where the command line prints: standard output, a terminal or not. Texts are UTF-8; a Windows
// console is given them in UTF-16, a redirected stream their UTF-8 bytes.
class terminal_output {
public:
    terminal_output();

    bool is_terminal() const { return terminal; }
    // The terminal's width in columns; 80 when it does not say.
    std::size_t columns() const;
    // Written at once, in one piece. What a full disk or a closed pipe does not take is lost, and
    // the run goes on to its end: its songs are what counts.
    void write(const std::string &text);
    // Why the first write that failed did, for the program's end; empty while none did.
    const std::optional<std::string> &failure() const { return failed_because; }

private:
    bool terminal;
    std::optional<std::string> failed_because;

    void note_failure(const std::string &reason);
};
