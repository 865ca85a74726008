#include "window/terminal/stop_signals.h"

#include <array>
#include <csignal>

namespace {

volatile std::sig_atomic_t caught_signal = 0;

#ifdef _WIN32
constexpr int no_haste_signal = 0; // none there
#else
constexpr int no_haste_signal = SIGPIPE;
#endif

#ifdef _WIN32
// The console's Ctrl+C, Ctrl+Break and its close are the terminal's signals there.
constexpr std::array<int, 2> stopping{SIGINT, SIGTERM};
#else
// SIGPIPE: what read the output has gone (`| head -1`). The transfers send with MSG_NOSIGNAL,
// so it comes of standard output or standard error alone.
constexpr std::array<int, 4> stopping{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
#endif

extern "C" void note_signal(int signal_number)
{
    if (caught_signal == 0)
        caught_signal = signal_number;
    // The next one ends the program at once; but a pipe's reader gone asks no haste, and each
    // write after it would raise it again.
    if (signal_number != no_haste_signal)
        std::signal(signal_number, SIG_DFL);
}

} // namespace

stop_signals::stop_signals()
{
    caught_signal = 0;
    for (const int signal_number : stopping)
        std::signal(signal_number, note_signal);
}

stop_signals::~stop_signals()
{
    for (const int signal_number : stopping)
        std::signal(signal_number, SIG_DFL);
}

int stop_signals::caught()
{
    return caught_signal;
}

std::string signal_name(int signal_number)
{
    switch (signal_number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
#ifndef _WIN32
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
#endif
    default:
        return "signal " + std::to_string(signal_number);
    }
}
