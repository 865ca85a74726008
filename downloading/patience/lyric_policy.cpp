#include "downloading/patience/lyric_policy.h"
#include "downloading/net/transfer_set.h"

#include <algorithm>

namespace {

// The service's codes for a client it takes for a robot: always, and when the client has none
// of the cookies it hands out.
constexpr std::int64_t robot = -460;
constexpr std::int64_t without_cookie = -462;

constexpr long unavailable = 503;

} // namespace

lyric_policy::lyric_policy(const services &endpoints_)
    : endpoints(endpoints_)
{
}

void lyric_policy::run_starts(clock::time_point now)
{
    // A run that starts long after the last refusal starts a spell of its own; one right after a
    // run that was refused goes on with its spell.
    if (last_refusal && now - *last_refusal >= endpoints.lyrics_refused_for) {
        refusals = 0;
        refused_since.reset();
    }
    unavailable_in_a_row = 0;
    alone.clear();
    all_started = false;
    asking_again_at.reset();
    asked_again = false;
}

lyric_policy::turn lyric_policy::turn_of(std::size_t at) const
{
    if (!given_up_for)
        return turn::ask;
    if (asked_again)
        return turn::none;
    return !asking_again_at || *asking_again_at == at ? turn::ask : turn::wait;
}

void lyric_policy::asking(std::size_t at)
{
    if (given_up_for && !asking_again_at)
        asking_again_at = at;
}

void lyric_policy::lyrics_over(std::size_t at)
{
    // Not answered, nor refused: lyrics stay given up, and the run asks no more.
    if (given_up_for && asking_again_at == at)
        asked_again = true;
}

bool lyric_policy::give_up(const std::string &why)
{
    if (given_up_for && asked_again)
        return false;
    given_up_for = why;
    asked_again = true;
    return true;
}

void lyric_policy::answered()
{
    refusals = 0;
    refused_since.reset();
    given_up_for.reset();
}

bool lyric_policy::unavailable_alone(std::size_t at, long status, std::int64_t retry_after,
                                     std::size_t lyrics_left)
{
    if (status != unavailable || retry_after >= 0) {
        if (status != unavailable)
            unavailable_in_a_row = 0;
        return false;
    }
    // The one request after lyrics were given up is asked of the service, not of the song.
    if (given_up_for)
        return false;
    if (alone.contains(at))
        return true;
    const bool between_answers = unavailable_in_a_row++ == 0;
    if (!between_answers && !(all_started && lyrics_left <= transfers_at_once))
        return false;
    alone.insert(at);
    return true;
}
std::optional<std::chrono::milliseconds> lyric_policy::own_wait(std::size_t tried) const
{
    if (!tries_left(tried))
        return std::nullopt;
    if (endpoints.transient_waits.empty())
        return std::chrono::milliseconds(0);
    return endpoints.transient_waits[std::min(tried - 1, endpoints.transient_waits.size() - 1)];
}

bool lyric_policy::refuses_client(std::optional<std::int64_t> code, std::size_t cookies_at_send)
{
    return code == robot || (code == without_cookie && cookies_at_send > 0);
}

bool lyric_policy::wants_cookie(std::optional<std::int64_t> code)
{
    return code == without_cookie;
}

lyric_policy::refusal lyric_policy::refused(std::size_t tried, clock::time_point sent_at,
                                            std::int64_t retry_after, clock::time_point now)
{
    if (!refused_since)
        refused_since = now;
    // The wait grows with each refusal of a request sent after the one before had come.
    const bool refused_together = last_refusal && sent_at < *last_refusal;
    last_refusal = now;
    if (!refused_together || refusals == 0)
        ++refusals;
    const std::chrono::milliseconds wait = endpoints.refusal_wait(retry_after, refusals - 1);
    const auto refused_for = std::chrono::duration_cast<std::chrono::seconds>(now - *refused_since);
    if (given_up_for || now - *refused_since >= endpoints.lyrics_refused_for)
        return {refusal::give_up, wait, refused_for};
    if (!tries_left(tried))
        return {refusal::tries_spent, wait, refused_for};
    return {refusal::ask_again, wait, refused_for};
}
