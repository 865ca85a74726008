#pragma once

#include <string>

// Ctrl+C, SIGTERM, a closed terminal (SIGHUP) and, on Linux, the output's reader gone (SIGPIPE),
// each ending the run as closing the window does. While it lives, the first of them is only
// noted; a second one but SIGPIPE has the system's own effect, for a user who does not want to
// wait for the run's end.
class stop_signals {
public:
    stop_signals();
    ~stop_signals();
    stop_signals(const stop_signals &) = delete;
    stop_signals &operator=(const stop_signals &) = delete;

    // The signal that came, 0 while none did.
    static int caught();
};

// What the program exits with after that signal: 130 for an interrupt, 143 for SIGTERM, 141 for
// SIGPIPE, as a shell reports a program the signal ended.
inline int signal_status(int signal_number)
{
    return 128 + signal_number;
}

// The signal as a user knows it: "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE".
std::string signal_name(int signal_number);
