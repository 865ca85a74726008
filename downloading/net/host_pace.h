#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

// How a host that has refused a request is paced.
struct pace_settings {
    // Requests that may go at once after a quiet spell.
    int burst = 4;
    // The lowest rate: one request this often.
    std::chrono::milliseconds slowest{2'000};
    // Answers in a row without a refusal that raise the rate by one request a second.
    int answers_to_rise = 50;
    // Refusals at the lowest rate within hold_within that stop all requests for hold.
    int refusals_to_hold = 3;
    std::chrono::milliseconds hold_within{60'000};
    std::chrono::milliseconds hold{60'000};
};

// The pace of requests to one host: none until the host first refuses one, then a token bucket
// whose rate starts at half the rate the host refused (its requests of the last second), is
// halved by each further refusal down to the lowest, and rises by one request a second for
// every run of answers without a refusal, as TCP's congestion control does. A host that keeps
// refusing at the lowest rate is left alone for a while. Times are given, so that it is tested
// with a clock of its own.
class host_pace {
public:
    using clock = std::chrono::steady_clock;

    explicit host_pace(pace_settings settings = {});

    // When the next request may go: `now` when it may go at once.
    clock::time_point next_turn(clock::time_point now) const;
    // A request goes now: counted, and once paced it takes a token.
    void sent(clock::time_point now);
    // The host answered a request without refusing it.
    void answered();
    // The host refused a request sent then. One sent before the last cut of the rate went out
    // at the rate that cut answered already, and cuts it no further: the requests in flight at
    // a refusal come back refused together.
    void refused(clock::time_point sent_at, clock::time_point now);
    // The host asked for a wait until then: no tokens gather meanwhile, so that what waited goes
    // at the pace once the wait is over, not in a burst the host would refuse.
    void waited(clock::time_point until);

    bool paced() const { return is_paced; }
    // Requests a second, once paced.
    double rate() const { return per_second; }

private:
    pace_settings settings;
    bool is_paced = false;
    double per_second = 0;
    double tokens = 0;
    clock::time_point filled_at{}; // the tokens are as of then
    clock::time_point last_cut{};
    clock::time_point held_until{};
    int answers_in_a_row = 0;
    std::deque<clock::time_point> recent;           // requests of the last second
    std::deque<clock::time_point> slowest_refusals; // within hold_within

    double slowest_rate() const;
    double tokens_at(clock::time_point when) const;
    void cut(clock::time_point now);
    void forget_before_last_second(clock::time_point now);
};
