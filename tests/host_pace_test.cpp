/*
 * Feeds scripted events to a host_pace and checks when it lets the next request go. The first test
 * turns each event into a call of sent, answered, refused or waited, then reads paced, rate and
 * next_turn at the case's own time. State carries over between the cases of a story, so their
 * order matters, while each story starts with a fresh pace. The second test follows next_turn from
 * one request to the next.
 */
#include "downloading/net/host_pace.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

// The times are offsets from this fixed point and are handed to the pace, so a hold of 60 s is
// tested without sleeping.
const host_pace::clock::time_point t0{};

// One thing that happens to a pace, at a time in ms: `times` requests sent, answers, a refusal
// of a request sent at `sent`, or a wait the host asked for, until `until`.
struct event {
    enum kind { send, answer, refusal, wait } what;
    int at = 0;
    int times = 1;
    int sent = 0;
    int until = 0;
};

event sends(int at, int times = 1)
{
    return {event::send, at, times};
}

event answers(int times)
{
    // answered takes no time, so the 0 here has no effect.
    return {event::answer, 0, times};
}

// Both times matter, as requests already out when the pace was cut must not cut it again. After a
// refusal at 1600, one for a request sent at 1550 leaves the rate at 4, while one sent at 1850
// halves it to 2.
event refusal(int at, int sent)
{
    return {event::refusal, at, 1, sent};
}

event wait(int at, int until)
{
    // Only the end of the wait reaches the pace; the start is there for the reader.
    return {event::wait, at, 1, 0, until};
}

struct pace_case {
    std::string name;
    std::vector<event> events;
    // Then, at that time: whether it is paced, its rate and how long the next request waits.
    int now;
    bool paced;
    double rate;
    // Counted from the case's time and rounded up to a whole ms; 0 means a request may go at once.
    milliseconds next_turn_in;
};

// Cases one after another on one pace, each going on from the one before.
using pace_story = std::vector<pace_case>;

void happen(host_pace &pace, const event &e)
{
    const auto at = t0 + milliseconds(e.at);
    for (int i = 0; i < e.times; ++i) {
        switch (e.what) {
        case event::send:
            pace.sent(at);
            break;
        case event::answer:
            pace.answered();
            break;
        case event::refusal:
            pace.refused(t0 + milliseconds(e.sent), at);
            break;
        case event::wait:
            pace.waited(t0 + milliseconds(e.until));
            break;
        }
    }
}

} // namespace

TEST_CASE("a host's pace, from its first refusal")
{
    // A refusal leaves no token, so at 4 a second the next turn is 1000 / 4 = 250 ms away, and 50
    // ms later 200 ms remain. In the second story the three sends at 0 are more than a second old
    // at 1600, which gives 8 / 2 = 4. Refusals at 5'010, 30'010 and 60'005 fall within a minute
    // and bring the hold; those at 5'010, 40'010 and 80'010 span 75 s, so the wait stays 2 s.
    const std::vector<pace_story> stories{
        {{"unpaced before a refusal, however fast",
          {sends(0, 100), answers(100), sends(10, 100)},
          10,
          false,
          0,
          0ms}},
        {{"the first refusal halves the requests of the last second",
          {sends(0, 3), sends(1500, 8), refusal(1600, 1500)},
          1600,
          true,
          4,
          250ms}},
        {{"each further refusal halves it again",
          {sends(1500, 8), refusal(1600, 1500), sends(1850), refusal(1900, 1850)},
          1900,
          true,
          2,
          500ms}},
        {{"requests in flight at a refusal do not halve it again",
          {sends(1500, 8), refusal(1600, 1500), refusal(1601, 1500), refusal(1650, 1550)},
          1650,
          true,
          4,
          200ms}},
        {{"down to one request every 2 s",
          {sends(0, 2), refusal(10, 0), sends(1010), refusal(1020, 1010), sends(3020),
           refusal(3030, 3020)},
          3030,
          true,
          0.5,
          2000ms}},
        {{"a slow host's first refusal starts at the lowest rate",
          {sends(0), refusal(900, 0)},
          900,
          true,
          0.5,
          2000ms}},
        {{"49 answers in a row leave it",
          {sends(0, 8), refusal(10, 0), answers(49)},
          10,
          true,
          4,
          250ms},
         {"the 50th answer in a row raises it by 1 a second", {answers(1)}, 10, true, 5, 200ms}},
        {{"a refusal starts the answers in a row again",
          {sends(0, 8), refusal(10, 0), answers(49), sends(300), refusal(310, 300), answers(49)},
          310,
          true,
          2,
          500ms},
         {"and once they are 50, raises it", {answers(1)}, 310, true, 3, 334ms}},
        {{"a burst of 4 after a quiet spell",
          {sends(0, 8), refusal(10, 0), sends(10'000, 3)},
          10'000,
          true,
          4,
          0ms},
         {"then the fifth request waits", {sends(10'000)}, 10'000, true, 4, 250ms}},
        {{"3 refusals within a minute at the lowest rate hold the host for 60 s",
          {sends(0), refusal(10, 0), sends(5'000), refusal(5'010, 5'000), sends(30'000),
           refusal(30'010, 30'000), sends(60'000), refusal(60'005, 60'000)},
          60'005,
          true,
          0.5,
          60'000ms},
         {"after which one request goes at once", {}, 120'005, true, 0.5, 0ms}},
        {{"a wait the host asked for gathers no tokens: one request goes as it ends",
          {sends(0, 8), refusal(10, 0), wait(10, 2'010)},
          2'010,
          true,
          4,
          0ms},
         {"and the next one token later, not in a burst", {sends(2'010)}, 2'010, true, 4, 250ms},
         {"after it they gather at the pace", {}, 3'010, true, 4, 0ms}},
        {{"refusals at the lowest rate further apart do not",
          {sends(0), refusal(10, 0), sends(5'000), refusal(5'010, 5'000), sends(40'000),
           refusal(40'010, 40'000), sends(80'000), refusal(80'010, 80'000)},
          80'010,
          true,
          0.5,
          2'000ms}},
    };
    for (const pace_story &story : stories) {
        host_pace pace;
        for (const pace_case &c : story) {
            CAPTURE(c.name);
            for (const event &e : c.events)
                happen(pace, e);
            const auto now = t0 + milliseconds(c.now);
            CHECK(pace.paced() == c.paced);
            CHECK(pace.rate() == doctest::Approx(c.rate));
            // Rounding up keeps a part of a ms from being lost: at 3 a second the wait is 333.3
            // ms, and the table expects 334.
            CHECK(std::chrono::ceil<milliseconds>(pace.next_turn(now) - now) == c.next_turn_in);
        }
    }
}

TEST_CASE("a paced host's requests go one token apart")
{
    host_pace pace;
    pace.sent(t0);
    pace.sent(t0 + 10ms);
    pace.refused(t0, t0 + 100ms); // 2 a second: 1 a second
    auto now = t0 + 100ms;
    std::vector<milliseconds> gaps;
    for (int i = 0; i < 4; ++i) {
        const auto turn = pace.next_turn(now);
        gaps.push_back(std::chrono::round<milliseconds>(turn - now));
        // Each request goes exactly on its turn, so no tokens pile up and every gap is one whole
        // token, 1000 ms at 1 a second.
        pace.sent(turn);
        now = turn;
    }
    CHECK(gaps == std::vector<milliseconds>{1000ms, 1000ms, 1000ms, 1000ms});
}
