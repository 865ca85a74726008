#include "downloading/patience/lyric_policy.h"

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

bool lyric_policy::give_up()
{
    if (is_given_up)
        return false;
    is_given_up = true;
    return true;
}

void lyric_policy::answered()
{
    refusals = 0;
    refused_since.reset();
}

bool lyric_policy::unavailable_alone(long status, std::int64_t retry_after)
{
    if (status == unavailable && retry_after < 0 && unavailable_in_a_row++ == 0)
        return true;
    if (status != unavailable)
        unavailable_in_a_row = 0;
    return false;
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
    if (now - *refused_since >= endpoints.lyrics_refused_for)
        return {refusal::give_up, std::chrono::milliseconds(0),
                std::chrono::duration_cast<std::chrono::seconds>(now - *refused_since)};
    if (!tries_left(tried))
        return {refusal::tries_spent};
    // The wait grows with each refusal of a request sent after the one before had come.
    const bool refused_together = last_refusal && sent_at < *last_refusal;
    last_refusal = now;
    if (!refused_together || refusals == 0)
        ++refusals;
    const std::size_t place = std::min(refusals - 1, endpoints.refusal_waits.size() - 1);
    return {refusal::ask_again,
            endpoints.wait_asked(retry_after, endpoints.refusal_waits.empty()
                                                  ? std::chrono::milliseconds(0)
                                                  : endpoints.refusal_waits[place])};
}
