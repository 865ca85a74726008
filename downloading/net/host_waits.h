#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

// The host of an address, in lower case; empty when it has none.
std::string host_of(const std::string &url);

// The server of an address, its host in lower case and its port, "host:port", the port its
// scheme's when it gives none; empty when it has no host.
std::string server_of(const std::string &url);

// The hosts that asked a run to wait, each until when: no new request goes to one before then,
// while the transfers under way go on. A host is told by its server: two services on one
// machine's ports wait apart.
class host_waits {
public:
    using clock = std::chrono::steady_clock;

    // Holds the host of the address until then, or later if it asked for longer already.
    void hold(const std::string &url, clock::time_point until);
    // Whether a request to the address must wait, at that time.
    bool holds(const std::string &url, clock::time_point now) const;
    // The end of the wait of the address's host; the clock's epoch when it never had one.
    clock::time_point until(const std::string &url) const;
    // The end of the earliest wait still running, if any.
    std::optional<clock::time_point> next_end(clock::time_point now) const;

private:
    std::map<std::string, clock::time_point> until_of;
};
