/*
 * Drives lyric_policy by hand: each case builds one from short waits, tells it what was asked,
 * answered or refused, and checks its verdict. Times are passed in as arguments, so minutes and
 * hours go by without sleeping. The order of calls matters, since what run_starts, answered,
 * asking and lyrics_over report decides later verdicts. doctest runs a case again from its top for
 * each SUBCASE, so the steps before the subcases are a shared setup and no subcase sees another's
 * state.
 */
#include "downloading/patience/lyric_policy.h"

#include <doctest/doctest.h>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

const lyric_policy::clock::time_point t0{};

using refusal = lyric_policy::refusal;
using turn = lyric_policy::turn;

// The two lists differ in their values, so a checked wait shows which list and which step it came
// from: 1 s or 3 s is a song's own, 2, 4 or 8 s the service's.
services short_waits()
{
    services s;
    s.transient_waits = {1s, 3s};
    s.refusal_waits = {2s, 4s, 8s};
    s.lyrics_refused_for = 120s;
    return s;
}

constexpr std::size_t many_left = 100;

} // namespace

TEST_CASE("a 503 without a wait: the song's own trouble or the service's")
{
    const services s = short_waits();
    lyric_policy policy(s);
    policy.run_starts(t0);
    // The arguments are the song, the status, the wait asked for in seconds (-1 for none) and the
    // lyrics left. This 503 is the one the subcases build on.
    CHECK(policy.unavailable_alone(1, 503, -1, many_left));

    SUBCASE("another song's next, with no answer between, is the service's")
    {
        CHECK_FALSE(policy.unavailable_alone(2, 503, -1, many_left));
    }
    SUBCASE("after an answer, another song's is its own")
    {
        // The 200 is not trouble of its own, hence false, but reporting it breaks the row of 503s,
        // so song 3 starts a new one.
        CHECK_FALSE(policy.unavailable_alone(2, 200, -1, many_left));
        CHECK(policy.unavailable_alone(3, 503, -1, many_left));
    }
    SUBCASE("the same song's later 503s stay its own, and do not count against others")
    {
        CHECK(policy.unavailable_alone(1, 503, -1, many_left));
        CHECK(policy.unavailable_alone(1, 503, -1, many_left));
        CHECK_FALSE(policy.unavailable_alone(2, 503, -1, many_left));
    }
    SUBCASE("once every song is started, the few lyrics left fail alone, in a row or not")
    {
        policy.songs_all_started();
        CHECK(policy.unavailable_alone(2, 503, -1, 4));
        CHECK(policy.unavailable_alone(3, 503, -1, 3));
        // Having started every song is not enough: with 100 left, a 503 after another song's still
        // counts as the service's.
        CHECK_FALSE(policy.unavailable_alone(4, 503, -1, many_left));
    }
    SUBCASE("a 503 asking for a wait is the service's")
    {
        CHECK_FALSE(policy.unavailable_alone(2, 503, 5, many_left));
        policy.songs_all_started();
        // One lyric left with all songs started would otherwise fail alone; the 5 s asked for
        // outweighs that.
        CHECK_FALSE(policy.unavailable_alone(3, 503, 5, 1));
    }
    SUBCASE("a new run starts the count again")
    {
        policy.run_starts(t0);
        CHECK(policy.unavailable_alone(5, 503, -1, many_left));
    }
}

TEST_CASE("a song's own trouble waits its own waits, for its tries")
{
    const services s = short_waits();
    const lyric_policy policy(s);
    CHECK(policy.own_wait(1) == milliseconds(1s));
    CHECK(policy.own_wait(2) == milliseconds(3s));
    // Two waits allow three tries, so there is no wait after the third.
    CHECK_FALSE(policy.own_wait(3));
}

TEST_CASE("every refusal holds the service, longer each time, and two minutes of them give up")
{
    const services s = short_waits();
    lyric_policy policy(s);
    policy.run_starts(t0);

    // The arguments are the try, when it was sent, the Retry-After in seconds (-1 for none) and
    // when the refusal came.
    const refusal first = policy.refused(1, t0, -1, t0 + 100ms);
    CHECK(first.what == refusal::ask_again);
    CHECK(first.wait == milliseconds(2s));
    SUBCASE("refused together with the one before: the wait does not grow")
    {
        // Sent at 50 ms, before the first refusal came at 100 ms, so it could not have heeded it
        // and stays on the 2 s step.
        CHECK(policy.refused(1, t0 + 50ms, -1, t0 + 150ms).wait == milliseconds(2s));
    }
    SUBCASE("sent after the one before came: it grows, and a Retry-After is the wait")
    {
        CHECK(policy.refused(2, t0 + 3s, -1, t0 + 3100ms).wait == milliseconds(4s));
        CHECK(policy.refused(1, t0 + 8s, 7, t0 + 8100ms).wait == milliseconds(7s));
    }
    SUBCASE("a song's third refusal spends its tries, and still holds the service")
    {
        const refusal third = policy.refused(3, t0 + 3s, 20, t0 + 3100ms);
        CHECK(third.what == refusal::tries_spent);
        CHECK(third.wait == milliseconds(20s));
    }
    SUBCASE("an answer starts the count again")
    {
        policy.answered();
        // Without the answer, the refusal at 200 s would be past the 120 s limit; counted from
        // this one at 119 s, only 81 s have passed.
        CHECK(policy.refused(1, t0 + 119s, -1, t0 + 119s).wait == milliseconds(2s));
        CHECK(policy.refused(1, t0 + 200s, -1, t0 + 200s).what == refusal::ask_again);
    }
    SUBCASE("a run long after the last refusal starts a spell of its own; one right after goes "
            "on with it")
    {
        policy.run_starts(t0 + 1min);
        CHECK(policy.refused(1, t0 + 3min, -1, t0 + 3min).what == refusal::give_up);
        policy.run_starts(t0 + 5h);
        const refusal later = policy.refused(1, t0 + 5h, -1, t0 + 5h);
        CHECK(later.what == refusal::ask_again);
        CHECK(later.wait == milliseconds(2s));
    }
    SUBCASE("two minutes without an answer give up, with a wait")
    {
        // The limit is inclusive: exactly 120 s of refusals already gives up.
        const refusal last = policy.refused(1, t0 + 120s, 30, t0 + 120100ms);
        CHECK(last.what == refusal::give_up);
        CHECK(last.refused_for == 120s);
        CHECK(last.wait == milliseconds(30s));
        CHECK(policy.give_up("code 406 for 120 s"));
        CHECK(policy.given_up() == "code 406 for 120 s");
        CHECK(policy.turn_of(7) == turn::none);
        // Only the call that ends the lyrics returns true; a repeat returns false.
        CHECK_FALSE(policy.give_up("again"));
    }
}

TEST_CASE("lyrics given up are tried again by the next run, with one request")
{
    const services s = short_waits();
    lyric_policy policy(s);
    policy.run_starts(t0);
    CHECK(policy.turn_of(0) == turn::ask);
    (void)policy.refused(1, t0, -1, t0);
    REQUIRE(policy.give_up("code -460"));

    policy.run_starts(t0);
    CHECK(policy.given_up() == "code -460");
    CHECK(policy.turn_of(4) == turn::ask);
    // turn_of reserves nothing: song 2 may ask too until asking(4) claims the one request.
    CHECK(policy.turn_of(2) == turn::ask);
    policy.asking(4);
    // The others wait for its answer.
    CHECK(policy.turn_of(2) == turn::wait);
    CHECK(policy.turn_of(4) == turn::ask);

    SUBCASE("answered: every song's lyrics are asked for again")
    {
        policy.answered();
        CHECK_FALSE(policy.given_up());
        CHECK(policy.turn_of(2) == turn::ask);
        policy.lyrics_over(4);
        CHECK(policy.turn_of(5) == turn::ask);
    }
    SUBCASE("refused: given up again at once, even a 503 without a wait")
    {
        // A first 503 without a wait would normally be the song's own; for the run's single trial
        // request it is the service's.
        CHECK_FALSE(policy.unavailable_alone(4, 503, -1, 1));
        CHECK(policy.refused(1, t0 + 10min, -1, t0 + 10min).what == refusal::give_up);
        CHECK(policy.give_up("status 503"));
        CHECK(policy.turn_of(2) == turn::none);
        CHECK(policy.given_up() == "status 503");
    }
    SUBCASE("over without an answer: still given up, and asked no more in the run")
    {
        policy.lyrics_over(4);
        CHECK(policy.turn_of(2) == turn::none);
        policy.run_starts(t0);
        CHECK(policy.turn_of(2) == turn::ask);
    }
}

TEST_CASE("the service's codes for a robot")
{
    CHECK(lyric_policy::refuses_client(-460, 0));
    CHECK(lyric_policy::refuses_client(-462, 1));
    // A -462 counts as refusing the client only when the second argument is above zero, while -460
    // does so even at zero.
    CHECK_FALSE(lyric_policy::refuses_client(-462, 0));
    CHECK(lyric_policy::wants_cookie(-462));
    CHECK_FALSE(lyric_policy::refuses_client(200, 3));
    CHECK_FALSE(lyric_policy::refuses_client(std::nullopt, 3));
}
