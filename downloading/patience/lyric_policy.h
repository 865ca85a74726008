#pragma once

#include "downloading/services.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What the lyric queue makes of the music service's answers: how often a song's lyrics are
// asked for, what is the service refusing and what one song's own trouble, and when the service
// refuses lyrics for good. Times are given, so that it is tested with a clock of its own.
class lyric_policy {
public:
    using clock = std::chrono::steady_clock;

    // A song's lyrics are asked for at most this often in a run; the next run asks again.
    static constexpr std::size_t tries = 3;

    explicit lyric_policy(const services &endpoints);

    // What to do with lyrics the service refused.
    struct refusal {
        enum kind {
            // Asked again once every request to the service has waited `wait`.
            ask_again,
            // Not again in this run: the song had its tries.
            tries_spent,
            // No more lyrics in this run: the service has answered none for long.
            give_up,
        } what;
        std::chrono::milliseconds wait{0};
        // Of give_up: for how long none was answered.
        std::chrono::seconds refused_for{0};
    };

    bool given_up() const { return is_given_up; }
    // Gives up lyrics; false when they were given up already.
    bool give_up();

    // A song's lyrics may be asked for again after that many tries.
    static bool tries_left(std::size_t tried) { return tried < tries; }
    // The service's answer for lyrics: no refusal, whatever it says of them.
    void answered();
    // An answer of that status and Retry-After (-1 for none): whether it is one song's own
    // trouble, a 503 without a wait between answers to other songs, to be asked again after a
    // wait of its own rather than holding or slowing every request for it.
    bool unavailable_alone(long status, std::int64_t retry_after);
    // That song's own wait before its next try, none once it had its tries.
    std::optional<std::chrono::milliseconds> own_wait(std::size_t tried) const;
    // Whether the service's code refuses the client itself: always for a robot, and for one
    // without its cookie when the request carried cookies.
    static bool refuses_client(std::optional<std::int64_t> code, std::size_t cookies_at_send);
    // Whether the code asks for a cookie the request did not carry.
    static bool wants_cookie(std::optional<std::int64_t> code);
    // The service refused lyrics sent then, tried that often, with that Retry-After.
    refusal refused(std::size_t tried, clock::time_point sent_at, std::int64_t retry_after,
                    clock::time_point now);

private:
    const services &endpoints;
    // Refusals since the last lyric answered, and when the first of them came.
    std::size_t refusals = 0;
    std::optional<clock::time_point> refused_since;
    // The last refusal: lyrics sent before it came were refused together, and lengthen the wait
    // no more than one.
    std::optional<clock::time_point> last_refusal;
    // Answers of HTTP 503 without a wait one after another: one alone, between answers, is that
    // song's trouble; two in a row are the service's.
    std::size_t unavailable_in_a_row = 0;
    bool is_given_up = false;
};
