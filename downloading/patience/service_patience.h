#pragma once

#include "downloading/net/host_pace.h"
#include "downloading/net/host_waits.h"

#include <chrono>
#include <optional>
#include <string>

// What the hosts a run talks to asked of it: the waits each host asked for, and the pace of the
// music service's host, paced from its first refusal on; the resolver, the CDNs and the image
// hosts, which it never refuses for, keep only their own waits. Times are given, so that it is
// tested with a clock of its own.
class service_patience {
public:
    using clock = std::chrono::steady_clock;

    // The music service is the host of that origin, "scheme://host[:port]".
    service_patience(std::string music_origin, pace_settings pace);

    bool on_music_service(const std::string &url) const;
    // When a request to the address may go: once the wait its host asked for is over and, on the
    // music service's host, with a token of its pace.
    clock::time_point turn_of(const std::string &url, clock::time_point now) const;
    // A request to the address goes now.
    void sending(const std::string &url, clock::time_point now);
    // The address's host answered a request, or refused one sent then; only the music service's
    // host is paced by what it does.
    void answered(const std::string &url);
    void refused(const std::string &url, clock::time_point sent_at, clock::time_point now);
    // No new request goes to the address's host until then; its pace gathers no tokens meanwhile.
    void hold(const std::string &url, clock::time_point until);
    // The end of the earliest wait still running, of any host.
    std::optional<clock::time_point> next_wait_end(clock::time_point now) const;

private:
    std::string music_origin;
    host_waits waits;
    host_pace music_pace;
};
