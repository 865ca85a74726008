/*
 * Joins two limits on when a request may go: waits kept for any host, and a pace for the music
 * service's origin alone.
 */
#include "downloading/patience/service_patience.h"

#include <algorithm>
#include <utility>

service_patience::service_patience(std::string music_origin_, pace_settings pace)
    : music_origin(std::move(music_origin_))
    , music_pace(pace)
{
}

bool service_patience::on_music_service(const std::string &url) const
{
    return url.starts_with(music_origin + '/');
}

service_patience::clock::time_point service_patience::turn_of(const std::string &url,
                                                              clock::time_point now) const
{
    const clock::time_point turn = std::max(now, waits.until(url));
    // The pace is asked from the wait's end, not from now.
    return on_music_service(url) ? music_pace.next_turn(turn) : turn;
}

void service_patience::sending(const std::string &url, clock::time_point now)
{
    // Asking turn_of() records nothing, so a request that goes must be reported here.
    if (on_music_service(url))
        music_pace.sent(now);
}

void service_patience::answered(const std::string &url)
{
    if (on_music_service(url))
        music_pace.answered();
}

void service_patience::refused(const std::string &url, clock::time_point sent_at,
                               clock::time_point now)
{
    if (on_music_service(url))
        music_pace.refused(sent_at, now);
}

void service_patience::hold(const std::string &url, clock::time_point until)
{
    waits.hold(url, until);
    if (on_music_service(url))
        music_pace.waited(until);
}

std::optional<service_patience::clock::time_point>
service_patience::next_wait_end(clock::time_point now) const
{
    // Leaves out the pace: run_in_hand::next_look() adds music_turn itself.
    return waits.next_end(now);
}
