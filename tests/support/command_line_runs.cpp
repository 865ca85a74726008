// The program's command line in a process of its own, against the fake services:
//
//   command_line_runs <music port> <resolver port> <CA file> [melvoran's arguments]...
//
// The arguments after the CA file are melvoran's own, run as the program runs them; its exit
// status is the process's.

#include "fake_service.h"
#include "window/terminal/run_from_command_line.h"

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::cerr << "usage: command_line_runs <music port> <resolver port> <CA file> [args]...\n";
        return 2;
    }
    services endpoints;
    endpoints.music = {"https", "127.0.0.1", std::stoi(argv[1])};
    endpoints.resolver = {"https", "127.0.0.1", std::stoi(argv[2])};
    endpoints.ca_file = argv[3];
    quick_waits(endpoints);
    // A wait the service asks for of a second or more is shown, as the window's tests have it.
    endpoints.shown_wait = std::chrono::seconds(1);
    return run_from_command_line(std::vector<std::string>(argv + 4, argv + argc), endpoints);
}
