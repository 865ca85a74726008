#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

// A port of 127.0.0.1 held bound, never listening, for as long as this lives: a connection to it
// is refused, and no other test's server can take it meanwhile, as it could a port just freed.
class bound_port {
public:
    bound_port()
        : socket_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_fd < 0 ||
            ::bind(socket_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::getsockname(socket_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            if (socket_fd >= 0)
                ::close(socket_fd);
            throw std::runtime_error("cannot bind a port of 127.0.0.1");
        }
        number = ntohs(address.sin_port);
    }
    ~bound_port() { ::close(socket_fd); }
    bound_port(const bound_port &) = delete;
    bound_port &operator=(const bound_port &) = delete;

    int port() const { return number; }

private:
    int socket_fd;
    int number = 0;
};
