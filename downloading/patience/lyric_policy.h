#pragma once

#include "downloading/services.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

// What the lyric queue makes of the music service's answers: how often a song's lyrics are
// asked for, what is the service refusing and what one song's own trouble, and when the service
// refuses lyrics for good. Kept for the program's life: lyrics given up are remembered, and a
// later run asks again with one request, which the others wait for. Times are given, so that it
// is tested with a clock of its own.
class lyric_policy {
public:
    using clock = std::chrono::steady_clock;

    // A song's lyrics are asked for at most this often in a run; the next run asks again.
    static constexpr std::size_t tries = 3;

    explicit lyric_policy(const services &endpoints);

    // What to do with lyrics the service refused. Whatever it is, every request to the service
    // waits `wait` first.
    struct refusal {
        enum kind {
            // Asked again after the wait.
            ask_again,
            // Not again in this run: the song had its tries.
            tries_spent,
            // No more lyrics in this run: the service has answered none for long, or refused
            // the one request asked after lyrics were given up.
            give_up,
        } what;
        std::chrono::milliseconds wait{0};
        // For how long none was answered.
        std::chrono::seconds refused_for{0};
    };

    // Whether lyrics may be asked for now, by the lyrics at a place of the run.
    enum class turn {
        ask,
        // Lyrics were given up and the one request that tries them again is out: its answer
        // decides.
        wait,
        // Given up, in this run too.
        none,
    };

    // A run starts then: lyrics given up are tried again by its first lyric request.
    void run_starts(clock::time_point now);
    // Nothing but the songs in hand is left to start in the run.
    void songs_all_started() { all_started = true; }
    turn turn_of(std::size_t at) const;
    // The lyrics at that place of the run are asked for now.
    void asking(std::size_t at);
    // The lyrics at that place are over, answered or not.
    void lyrics_over(std::size_t at);

    // Why lyrics were given up, by this run or one before; none while they are asked for.
    const std::optional<std::string> &given_up() const { return given_up_for; }
    // Gives up lyrics for that reason; false when this run gave them up already.
    bool give_up(const std::string &why);

    // A song's lyrics may be asked for again after that many tries.
    static bool tries_left(std::size_t tried) { return tried < tries; }
    // The service answered lyrics: no refusal, whatever it says of them.
    void answered();
    // An answer of that status and Retry-After (-1 for none) to the lyrics at that place: whether
    // it is that song's own trouble, to be asked again after a wait of its own rather than
    // holding or slowing every request for it. A 503 without a wait is, between answers to
    // other songs; so are the later 503s of a song whose first was; and so are those of the few
    // lyrics left once every song is started, which have nothing else to come between them.
    bool unavailable_alone(std::size_t at, long status, std::int64_t retry_after,
                           std::size_t lyrics_left);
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
    std::optional<std::string> given_up_for;

    // Of the run in hand. Answers of HTTP 503 without a wait one after another: one alone,
    // between answers, is that song's trouble; two in a row are the service's.
    std::size_t unavailable_in_a_row = 0;
    // The places of the lyrics whose 503 was their own trouble.
    std::set<std::size_t> alone;
    bool all_started = false;
    // The one request that tries lyrics again once given up, and whether it is spent.
    std::optional<std::size_t> asking_again_at;
    bool asked_again = false;
};
