#pragma once

// An HTTPS server of the Linux side of the Windows tests, on 127.0.0.1 at a port the OS picks,
// serving from its own thread from construction on, until destruction.

#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

class running_server {
public:
    // cert: the path of a certificate of make_test_certs.sh without ".pem"; serve adds the routes.
    running_server(const std::string &cert, void (*serve)(httplib::SSLServer &), int &port)
        : http((cert + ".pem").c_str(), (cert + ".key").c_str())
    {
        if (!http.is_valid())
            throw std::runtime_error("cannot load " + cert + ".pem or its key");
        // Without it a reply's last small segment waits for the client's delayed ACK.
        http.set_tcp_nodelay(true);
        serve(http);
        port = http.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("cannot bind a server for " + cert + ".pem");
        serving = std::thread([this] { http.listen_after_bind(); });
    }
    ~running_server()
    {
        http.stop();
        serving.join();
    }
    running_server(const running_server &) = delete;
    running_server &operator=(const running_server &) = delete;

private:
    httplib::SSLServer http;
    std::thread serving;
};
