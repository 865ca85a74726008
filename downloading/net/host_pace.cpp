#include "downloading/net/host_pace.h"

#include <algorithm>

namespace {

using seconds = std::chrono::duration<double>;

// A token's worth short of a whole by rounding alone still counts as one.
constexpr double rounding = 1e-9;

} // namespace

host_pace::host_pace(pace_settings settings_)
    : settings(settings_)
{
}

double host_pace::slowest_rate() const
{
    return 1.0 / std::chrono::duration_cast<seconds>(settings.slowest).count();
}

double host_pace::tokens_at(clock::time_point when) const
{
    if (when <= filled_at)
        return tokens;
    return std::min<double>(settings.burst,
                            tokens + seconds(when - filled_at).count() * per_second);
}

host_pace::clock::time_point host_pace::next_turn(clock::time_point now) const
{
    if (!is_paced)
        return now;
    const clock::time_point from = std::max(now, held_until);
    const double have = tokens_at(from);
    if (have >= 1 - rounding)
        return from;
    return from + std::chrono::ceil<clock::duration>(seconds((1 - have) / per_second));
}

void host_pace::forget_before_last_second(clock::time_point now)
{
    while (!recent.empty() && recent.front() <= now - std::chrono::seconds(1))
        recent.pop_front();
}

void host_pace::sent(clock::time_point now)
{
    recent.push_back(now);
    forget_before_last_second(now);
    if (!is_paced)
        return;
    tokens = tokens_at(now) - 1;
    filled_at = std::max(filled_at, now);
}

void host_pace::answered()
{
    if (is_paced && ++answers_in_a_row >= settings.answers_to_rise) {
        per_second += 1;
        answers_in_a_row = 0;
    }
}

void host_pace::cut(clock::time_point now)
{
    // What the bucket held went out too fast: it starts empty.
    tokens = 0;
    filled_at = now;
    last_cut = now;
}

void host_pace::refused(clock::time_point sent_at, clock::time_point now)
{
    answers_in_a_row = 0;
    if (!is_paced) {
        forget_before_last_second(now);
        is_paced = true;
        per_second = std::max(slowest_rate(), static_cast<double>(recent.size()) / 2);
        cut(now);
        return;
    }
    if (sent_at < last_cut)
        return;
    const bool at_slowest = per_second <= slowest_rate();
    per_second = std::max(slowest_rate(), per_second / 2);
    cut(now);
    if (!at_slowest)
        return;
    slowest_refusals.push_back(now);
    while (slowest_refusals.front() <= now - settings.hold_within)
        slowest_refusals.pop_front();
    if (static_cast<int>(slowest_refusals.size()) < settings.refusals_to_hold)
        return;
    // The host refuses even the lowest rate: it is left alone, then asked once more.
    slowest_refusals.clear();
    held_until = now + settings.hold;
    filled_at = held_until;
    tokens = 1;
}

void host_pace::waited(clock::time_point until)
{
    if (!is_paced || until <= filled_at)
        return;
    // One request goes as the wait ends, the next one token later.
    tokens = 1;
    filled_at = until;
}
