#pragma once

#include "downloading/services.h"

#include <string>
#include <vector>

// What the exit status tells a script.
namespace exit_status {
inline constexpr int done = 0;         // every song of every run saved or kept
inline constexpr int songs_failed = 1; // some songs failed, every run ended
inline constexpr int run_stopped = 2;  // a run stopped before its end
inline constexpr int output_lost = 3;  // standard output did not take what was printed
inline constexpr int usage = 64;       // the command line is wrong: nothing was asked
} // namespace exit_status

// The program run from the command line with these arguments (after its name), headless: each
// link or ID one run after the other, as queued runs in the window, with what they do printed to
// standard output. Returns the exit status; after a stopping signal, 128 and its number.
int run_from_command_line(const std::vector<std::string> &arguments,
                          services endpoints = build_services());

// What --help prints.
std::string command_line_help();
