/*
 * Checks when a request may go out, host by host, after a server has refused or asked for a wait.
 * Time points are passed in, so no case sleeps: hold and refused record what a server answered,
 * sending records a request leaving, and turn_of gives the moment a request to an address may go.
 * The host given at construction is paced after refusals, while a wait holds whichever host it was
 * recorded for.
 */
#include "downloading/patience/service_patience.h"

#include <doctest/doctest.h>

#include <string>

using namespace std::chrono_literals;

namespace {

// An arbitrary origin: the other moments are offsets from it, which makes exact comparisons
// possible.
const service_patience::clock::time_point t0{};

const std::string lyric = "https://music.example/api/song/lyric?id=1";
const std::string lookup = "https://music.example/api/v6/playlist/detail?id=5";

service_patience patience_of_music()
{
    pace_settings pace;
    pace.slowest = 2s;
    return {"https://music.example", pace};
}

} // namespace

TEST_CASE("the music service's wait holds each of its requests, and no other host's")
{
    service_patience patience = patience_of_music();
    patience.hold(lyric, t0 + 5s);
    // The wait was recorded with the lyric address yet delays the playlist lookup, since the host
    // counts and not the path.
    CHECK(patience.turn_of(lookup, t0 + 1s) >= t0 + 5s);
    CHECK(patience.next_wait_end(t0 + 1s) == t0 + 5s);
    // The end is exclusive: at exactly t0 + 5 s there is no wait left to report.
    CHECK_FALSE(patience.next_wait_end(t0 + 5s));
    // The last address starts with the same text as the music service's but names another host, so
    // comparing prefixes would hold it by mistake.
    for (const char *other :
         {"https://resolver.example/song?id=1", "https://cdn.example/audio/1.mp3",
          "https://img.example/cover.jpg", "https://music.example.cdn.example/x"})
        CHECK(patience.turn_of(other, t0 + 1s) == t0 + 1s);
}

TEST_CASE("only the music service's host is paced by its refusals")
{
    service_patience patience = patience_of_music();
    // Doctest runs the case anew for each subcase, so both begin with every host refused once.
    for (const std::string &url : {lyric, std::string("https://resolver.example/song?id=1"),
                                   std::string("https://cdn.example/audio/1.mp3")}) {
        patience.sending(url, t0);
        patience.refused(url, t0, t0 + 100ms);
    }
    SUBCASE("the music service waits for a token")
    {
        patience.sending(lookup, t0 + 100ms);
        CHECK(patience.turn_of(lookup, t0 + 200ms) > t0 + 200ms);
    }
    SUBCASE("the others go at once, however often")
    {
        for (const char *other :
             {"https://resolver.example/song?id=2", "https://cdn.example/audio/2.mp3"}) {
            for (int sent = 0; sent < 10; ++sent)
                patience.sending(other, t0 + 200ms);
            CHECK(patience.turn_of(other, t0 + 200ms) == t0 + 200ms);
        }
    }
}

TEST_CASE("another host's wait holds that host alone")
{
    service_patience patience = patience_of_music();
    patience.hold("https://cdn.example/audio/1.mp3", t0 + 3s);
    CHECK(patience.turn_of("https://cdn.example/audio/2.mp3", t0) == t0 + 3s);
    CHECK(patience.turn_of(lyric, t0) == t0);
    CHECK(patience.turn_of("https://resolver.example/song?id=1", t0) == t0);
}

TEST_CASE("a run borrowing the patience after another waits out its last wait, then goes at the "
          "pace")
{
    service_patience patience = patience_of_music();
    // Run A: four lyric requests at once, the last refused with a wait of 20 s as it ended.
    for (int sent = 0; sent < 4; ++sent)
        patience.sending(lyric, t0);
    patience.refused(lyric, t0, t0 + 100ms);
    patience.hold(lyric, t0 + 20s);

    // Run B, right after: its lookup waits for the end of A's wait, and the next request a
    // token of the pace later, not in a burst.
    const auto first = patience.turn_of(lookup, t0 + 200ms);
    CHECK(first == t0 + 20s);
    patience.sending(lookup, first);
    // Strictly later: the end of the wait lets one request through, not a new burst of four.
    CHECK(patience.turn_of(lyric, first) > first);
    CHECK(patience.turn_of("https://resolver.example/song?id=1", t0 + 200ms) == t0 + 200ms);
}
