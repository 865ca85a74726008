#include "downloading/patience/lyric_policy.h"

#include <doctest/doctest.h>

using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

const lyric_policy::clock::time_point t0{};

services short_waits()
{
    services s;
    s.transient_waits = {1s, 3s};
    s.refusal_waits = {2s, 4s, 8s};
    s.lyrics_refused_for = 120s;
    return s;
}

} // namespace

TEST_CASE("a 503 between answers is the song's own trouble, two in a row the service's")
{
    const services s = short_waits();
    lyric_policy policy(s);
    CHECK(policy.unavailable_alone(503, -1));
    CHECK_FALSE(policy.unavailable_alone(503, -1));
    policy.answered();
    CHECK_FALSE(policy.unavailable_alone(200, -1));
    CHECK(policy.unavailable_alone(503, -1));
    SUBCASE("a 503 that asks for a wait is the service's")
    {
        CHECK_FALSE(lyric_policy(s).unavailable_alone(503, 5));
    }
}

TEST_CASE("a song's own trouble waits its own waits, for its tries")
{
    const services s = short_waits();
    const lyric_policy policy(s);
    CHECK(policy.own_wait(1) == milliseconds(1s));
    CHECK(policy.own_wait(2) == milliseconds(3s));
    CHECK_FALSE(policy.own_wait(3));
}

TEST_CASE("refusals hold the service longer each time, and give up after long without answers")
{
    const services s = short_waits();
    lyric_policy policy(s);
    using refusal = lyric_policy::refusal;

    refusal first = policy.refused(1, t0, -1, t0 + 100ms);
    CHECK(first.what == refusal::ask_again);
    CHECK(first.wait == milliseconds(2s));
    SUBCASE("refused together with the one before: the wait does not grow")
    {
        const refusal together = policy.refused(1, t0 + 50ms, -1, t0 + 150ms);
        CHECK(together.wait == milliseconds(2s));
    }
    SUBCASE("sent after the one before came: it grows")
    {
        CHECK(policy.refused(2, t0 + 3s, -1, t0 + 3100ms).wait == milliseconds(4s));
        SUBCASE("a Retry-After is the wait")
        {
            CHECK(policy.refused(1, t0 + 5s, 7, t0 + 5100ms).wait == milliseconds(7s));
        }
    }
    SUBCASE("a song's third refusal spends its tries")
    {
        CHECK(policy.refused(3, t0 + 3s, -1, t0 + 3100ms).what == refusal::tries_spent);
    }
    SUBCASE("an answer starts the count again")
    {
        policy.answered();
        CHECK(policy.refused(1, t0 + 119s, -1, t0 + 119s).wait == milliseconds(2s));
        CHECK(policy.refused(1, t0 + 200s, -1, t0 + 200s).what == refusal::ask_again);
    }
    SUBCASE("two minutes without an answer give up")
    {
        const refusal last = policy.refused(1, t0 + 120s, -1, t0 + 120100ms);
        CHECK(last.what == refusal::give_up);
        CHECK(last.refused_for == 120s);
        CHECK(policy.give_up());
        CHECK(policy.given_up());
        CHECK_FALSE(policy.give_up());
    }
}

TEST_CASE("the service's codes for a robot")
{
    CHECK(lyric_policy::refuses_client(-460, 0));
    CHECK(lyric_policy::refuses_client(-462, 1));
    CHECK_FALSE(lyric_policy::refuses_client(-462, 0));
    CHECK(lyric_policy::wants_cookie(-462));
    CHECK_FALSE(lyric_policy::refuses_client(200, 3));
    CHECK_FALSE(lyric_policy::refuses_client(std::nullopt, 3));
}
