// The HTTPS servers of the Windows libcurl test, on 127.0.0.1 at ports the OS picks: one with a
// certificate the test CA issued for 127.0.0.1, and the ones a client must refuse. Argument: the
// folder of make_test_certs.sh. Once all listen it prints their ports on one line, as
// "name=port ...", and it serves until its standard input closes, so that it ends with the step
// that started it, however that step ends.

#include "loopback_content.h"

#include "running_server.h"

#include <httplib.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

void serve_content(httplib::SSLServer &http)
{
    http.Get("/song", [](const httplib::Request &, httplib::Response &reply) {
        reply.set_content(song_bytes(), "audio/mpeg");
    });
    // Text is gzip-coded by the server when the request accepts it.
    http.Get("/lyrics", [](const httplib::Request &, httplib::Response &reply) {
        reply.set_content(lyrics_text(), "text/plain; charset=utf-8");
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CERTS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::array<std::pair<const char *, const char *>, 4> certs_by_server{{
        {"trusted", "server"},
        {"rogue", "rogue_server"},
        {"wrong_host", "wrong_host"},
        {"expired", "expired"},
    }};
    try {
        std::vector<std::unique_ptr<running_server>> servers;
        std::string ports;
        for (const auto &[name, cert] : certs_by_server) {
            int port = -1;
            servers.push_back(std::make_unique<running_server>(std::string(argv[1]) + "/" + cert,
                                                               serve_content, port));
            ports += (ports.empty() ? "" : " ") + std::string(name) + "=" + std::to_string(port);
        }
        std::cout << ports << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
