// The program's command line for the Wine test, against the fake services on the Linux side:
//
//   command_line_runs.exe <music port> <resolver port> <CA file> [melvoran's arguments]...
//
// The arguments after the CA file are melvoran.com's own, run as it runs them; its exit status
// is the process's.

#include "downloading/text/utf16.h"
#include "window/terminal/run_from_command_line.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t **argv)
{
    if (argc < 4) {
        std::fputs("usage: command_line_runs <music port> <resolver port> <CA file> [args]...\n",
                   stderr);
        return 2;
    }
    services endpoints;
    // Schannel with a CA file matches a certificate's DNS names only, not its IP addresses.
    endpoints.music = {"https", "localhost", std::stoi(argv[1])};
    endpoints.resolver = {"https", "localhost", std::stoi(argv[2])};
    endpoints.ca_file = utf8_of_wide(argv[3]);
    endpoints.transient_waits = {std::chrono::milliseconds(10), std::chrono::milliseconds(30)};
    endpoints.refusal_waits = {std::chrono::milliseconds(10), std::chrono::milliseconds(20)};
    std::vector<std::string> arguments;
    for (int at = 4; at < argc; ++at)
        arguments.push_back(utf8_of_wide(argv[at]));
    return run_from_command_line(arguments, endpoints);
}
