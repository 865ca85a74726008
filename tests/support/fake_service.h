#pragma once

#include "downloading/services.h"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Path of a file made by make_test_certs.sh.
std::string test_cert(const char *name);

// An HTTPS service on 127.0.0.1 at a port the OS picks, serving from its own thread while it
// lives. It records every request as it arrives.
class fake_service {
public:
    struct seen {
        std::string path;
        std::string target; // path and query exactly as sent
        std::string user_agent;
        std::string accept_encoding;
        int remote_port;
        std::string cookie;                       // the Cookie header, empty when none
        std::chrono::steady_clock::time_point at; // as it arrived
        std::string range;                        // the Range header, empty when none
        std::string if_range;
    };

    explicit fake_service(const char *cert = "server", const char *host = "127.0.0.1");
    ~fake_service();
    fake_service(const fake_service &) = delete;
    fake_service &operator=(const fake_service &) = delete;

    httplib::SSLServer &server() { return http; }
    service_endpoint endpoint() const;
    std::vector<seen> requests() const;
    // Distinct client connections seen so far.
    std::size_t connections() const;

private:
    httplib::SSLServer http;
    int port = -1;
    std::thread serving;
    mutable std::mutex lock;
    std::vector<seen> log;
};

// The fake music service without a resolver, so that the audio comes by its media address, or
// the two fake services; trusted through the test CA, with waits before trying again kept short.
services test_services(const fake_service &music);
services test_services(const fake_service &music, const fake_service &resolver);
void quick_waits(services &s);
