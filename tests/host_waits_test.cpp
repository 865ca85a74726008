/*
 * Checks how an address becomes the name a wait is kept under, and how host_waits starts,
 * lengthens and ends waits. The current time is passed in as offsets from t0, so nothing sleeps
 * and the moment a wait ends can be tested exactly.
 */
#include "downloading/net/host_waits.h"

#include <doctest/doctest.h>

using namespace std::chrono_literals;

TEST_CASE("host_of")
{
    CHECK(host_of("https://music.163.com/api/song/lyric?id=1") == "music.163.com");
    CHECK(host_of("https://Music.163.COM:8443/x") == "music.163.com");
    CHECK(host_of("http://127.0.0.1:4000/") == "127.0.0.1");
    CHECK(host_of("not an address").empty());
}

TEST_CASE("a wait holds its host alone, until it ends")
{
    const host_waits::clock::time_point t0{};
    host_waits waits;
    CHECK_FALSE(waits.holds("https://a.example/x", t0));
    CHECK_FALSE(waits.next_end(t0));

    waits.hold("https://a.example/lyric", t0 + 2s);
    CHECK(waits.holds("https://a.example/other", t0 + 1s));
    CHECK(waits.holds("https://A.example:443/", t0 + 1s));
    CHECK_FALSE(waits.holds("https://b.example/x", t0 + 1s));
    // The end is exclusive: at t0 + 2s itself the host is free again.
    CHECK_FALSE(waits.holds("https://a.example/x", t0 + 2s));
    CHECK(waits.next_end(t0) == t0 + 2s);
    CHECK(waits.until("https://a.example/x") == t0 + 2s);
    CHECK(waits.until("https://b.example/x") == host_waits::clock::time_point{});

    // A shorter wait asked later does not end a longer one sooner.
    waits.hold("https://a.example/", t0 + 1s);
    CHECK(waits.holds("https://a.example/x", t0 + 1500ms));
    waits.hold("https://b.example/", t0 + 1s);
    // The earliest end still ahead counts: b's at 1s, then a's at 2s once b's is over, then none.
    CHECK(waits.next_end(t0) == t0 + 1s);
    CHECK(waits.next_end(t0 + 1s) == t0 + 2s);
    CHECK_FALSE(waits.next_end(t0 + 2s));
}

TEST_CASE("two services on one machine's ports wait apart")
{
    const host_waits::clock::time_point t0{};
    CHECK(server_of("https://Music.example/x") == "music.example:443");
    CHECK(server_of("http://music.example/x") == "music.example:80");
    CHECK(server_of("https://127.0.0.1:4000/a") == "127.0.0.1:4000");
    CHECK(server_of("not an address").empty());
    host_waits waits;
    // Waits are told apart by port as well, so 4000 is held while 4001 on the same address stays
    // free.
    waits.hold("https://127.0.0.1:4000/lyric", t0 + 2s);
    CHECK(waits.holds("https://127.0.0.1:4000/other", t0 + 1s));
    CHECK_FALSE(waits.holds("https://127.0.0.1:4001/song", t0 + 1s));
}
