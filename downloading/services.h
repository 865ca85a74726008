#pragma once

#include "downloading/net/host_pace.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where one outside service is reached.
struct service_endpoint {
    std::string scheme = "https";
    std::string host;
    int port = 443;

    // "scheme://host[:port]", the part of every request address before its path.
    std::string origin() const;
};

// The two services a run talks to and how it trusts and waits for them. Only tests pass anything
// but build_services(): their fake services need their own CA and shorter limits.
struct services {
    service_endpoint music;
    service_endpoint resolver;
    std::string ca_file; // empty: the system's trust store
    std::chrono::milliseconds connect_timeout{15'000};
    std::chrono::seconds stall_timeout{30};
    // A cover is an extra: an image host that sends nothing is not waited for as long.
    std::chrono::seconds cover_stall_timeout{10};
    // A reply declared or grown beyond these fails: one that never ends, or inflates from a few
    // bytes sent, would otherwise fill the disk or the memory. A lookup's reply is parsed whole,
    // at several times its size, so its limit is far lower: 1,000 full tracks are about 3 MB.
    std::int64_t max_song_size = std::int64_t{1} << 30;
    std::int64_t max_lookup_size = std::int64_t{64} << 20;
    // A song's lyrics, with their translation, are a few KiB: a reply far beyond them is no
    // lyrics, and would go whole into the song's tag.
    std::int64_t max_lyrics_size = std::int64_t{512} << 10;
    // Waits before trying again: after a connection refused, reset or stalled, or a resolver's
    // 5xx; and after the music service asks to wait, about 30 s in all unless it says how long.
    std::vector<std::chrono::milliseconds> transient_waits{std::chrono::seconds(1),
                                                           std::chrono::seconds(3)};
    std::vector<std::chrono::milliseconds> refusal_waits{
        std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8),
        std::chrono::seconds(16)};
    // The longest wait a Retry-After may ask for.
    std::chrono::seconds max_retry_after{60};
    // How the music service's host is paced once it has refused a request.
    pace_settings pace;
    // Lyric requests refused for this long without one answered are asked no more in the run:
    // the service then refuses the client, not a moment's load.
    std::chrono::milliseconds lyrics_refused_for{120'000};
    // Without a resolver, the songs' media addresses refused for this long without one answered
    // stop the run, for the same reason.
    std::chrono::milliseconds media_refused_for{120'000};
    // How long a song whose audio has begun waits for its lyrics' reply in transfer, so that its
    // tag carries them: a reply comes in a round trip, and one that trickles goes into the .lrc
    // when it has come, holding the song no longer.
    std::chrono::milliseconds tag_waits_for_lyrics{3'000};
    // A wait for the music service longer than this is shown in the status field.
    std::chrono::milliseconds shown_wait{5'000};

    // How long to wait when a service asks to: its Retry-After (seconds, -1 when it said
    // none), up to max_retry_after, or else our own wait.
    std::chrono::milliseconds wait_asked(std::int64_t retry_after,
                                         std::chrono::milliseconds otherwise) const;
    // The wait after a refusal that `earlier` refusals came before: its Retry-After, or else the
    // refusal waits in turn, the last one for every later refusal.
    std::chrono::milliseconds refusal_wait(std::int64_t retry_after, std::size_t earlier) const;
};

services build_services();
