// The tags and cover address read from a track, in both shapes the service writes.

#include "downloading/tags/cover_address.h"
#include "downloading/tags/song_tags.h"

#include <doctest/doctest.h>

#include <boost/json/parse.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

// parse() throws on malformed text, so a mistyped row fails its test instead of passing for a
// track without tags.
song_tags read(const char *json)
{
    return read_song_tags(boost::json::parse(json));
}

} // namespace

// Both shapes must give the same tags, so one set of checks serves both rows. They differ in
// "artists" or "ar", "album" or "al", "disc" or "cd", and in whether the publish time lies in the
// album or in the track.
TEST_CASE("a track's tags in the older and the newer shape")
{
    struct row {
        const char *shape;
        const char *json;
    };
    // 1420070400000 is 2015-01-01T00:00:00Z.
    const std::vector<row> rows{
        {"playlist track",
         R"({"name":"晴天/Live","id":1,"artists":[{"name":"周杰伦"},{"name":"Lara/梁心颐"}],
             "album":{"name":"叶惠美","picUrl":"https://p1.example/a.jpg","publishTime":1420070400000},
             "no":3,"disc":"1/2"})"},
        {"song detail",
         R"({"name":"晴天/Live","id":1,"ar":[{"name":"周杰伦"},{"name":"Lara/梁心颐"}],
             "al":{"name":"叶惠美","picUrl":"https://p1.example/a.jpg"},
             "no":3,"cd":"1/2","publishTime":1420070400000})"},
    };
    for (const row &r : rows) {
        CAPTURE(r.shape);
        const song_tags tags = read(r.json);
        CHECK(tags.title == "晴天/Live");
        // A slash within a name does not split it: two entries give two artists.
        CHECK(tags.artists == std::vector<std::string>{"周杰伦", "Lara/梁心颐"});
        CHECK(tags.album == "叶惠美");
        CHECK(tags.track_number == 3);
        CHECK(tags.disc == "1/2");
        CHECK(tags.year == 2015);
        // The cover field is for the picture's bytes, and the JSON has only its address, so it
        // stays empty though both rows have a picUrl.
        CHECK(tags.cover.empty());
    }
}

TEST_CASE("a field missing, of the wrong type or 0 is left out, the others stay")
{
    struct row {
        const char *json;
        bool title, artists, album, track_number, disc, year; // whether each is read
    };
    // The flags follow the order of the fields in the struct. A publish time of 0 means none, yet
    // -1 is a real time, a millisecond before 1970 began in UTC, and gives a year. Track numbers
    // of 2.5 and -1 are refused, as are the discs "0" and "x/2". An artist given as bare text
    // instead of an object is passed over.
    const std::vector<row> rows{
        {R"({})", false, false, false, false, false, false},
        {R"({"name":7,"artists":{"name":"x"},"album":"叶惠美","no":"3","disc":[],"publishTime":"1"})",
         false, false, false, false, false, false},
        {R"({"name":"","ar":[{"name":""},{"id":1},"周杰伦"],"al":{"name":null},"no":0,"cd":0,
             "publishTime":0})",
         false, false, false, false, false, false},
        {R"({"name":"a","no":2.5,"disc":"0","album":{"name":"b","publishTime":1e300}})", true,
         false, true, false, false, false},
        {R"({"name":"a","no":-1,"disc":"x/2","al":{"publishTime":-1}})", true, false, false, false,
         false, true},
    };
    for (const row &r : rows) {
        CAPTURE(r.json);
        const song_tags tags = read(r.json);
        CHECK(tags.title.has_value() == r.title);
        // The artists are a plain list, not an optional, so an empty one stands for a missing
        // field.
        CHECK(!tags.artists.empty() == r.artists);
        CHECK(tags.album.has_value() == r.album);
        CHECK(tags.track_number.has_value() == r.track_number);
        CHECK(tags.disc.has_value() == r.disc);
        CHECK(tags.year.has_value() == r.year);
    }
    // A root that is no object gives empty tags and does not throw.
    CHECK(read("[]").title == std::nullopt);
    CHECK(read("null").artists.empty());
    // Only the artists that have a name.
    CHECK(read(R"({"ar":[{"name":""},{"name":"A"},{"name":3},{"name":"B"}]})").artists ==
          std::vector<std::string>{"A", "B"});
}

TEST_CASE("the disc as text or number, and the year in China time")
{
    struct disc_row {
        const char *json;
        std::optional<std::string> disc;
    };
    // Leading zeros go, so "01" becomes "1". A total below the disc's number is dropped, "3/2"
    // giving "3", and so is an empty one. A space or a missing disc number refuses the whole text.
    // An empty "disc" gives way to "cd".
    const std::vector<disc_row> discs{
        {R"({"disc":"1"})", "1"},
        {R"({"disc":"2/3"})", "2/3"},
        {R"({"cd":"01"})", "1"},
        {R"({"cd":2})", "2"},
        {R"({"disc":"3/2"})", "3"},
        {R"({"disc":"1/"})", "1"},
        {R"({"disc":"1 / 2"})", std::nullopt},
        {R"({"disc":"/2"})", std::nullopt},
        {R"({"disc":""})", std::nullopt},
        {R"({"disc":"", "cd":"4"})", "4"},
    };
    for (const disc_row &r : discs) {
        CAPTURE(r.json);
        CHECK(read(r.json).disc == r.disc);
    }

    struct year_row {
        const char *json;
        std::optional<int> year;
    };
    // China's year comes from adding 28,800,000 ms, eight hours. -1 is then still on 1 January
    // 1970, while -28800001 falls one millisecond before it, in 1969, so negative times must round
    // down and not towards zero. A whole number written as a double is accepted. A track's time of
    // 0 gives way to the album's, and 1e20 is beyond 64 bits.
    const std::vector<year_row> years{
        // Midnight of New Year's Day in China (UTC+8), where the service's times are midnights:
        // 1041350400000 is 1 January 2003 there, still 2002 in UTC.
        {R"({"publishTime":1041350400000})", 2003},
        {R"({"publishTime":1041350399999})", 2002},
        {R"({"publishTime":1293839999999})", 2011},
        {R"({"publishTime":-1})", 1970},
        {R"({"publishTime":-28800001})", 1969},
        {R"({"publishTime":1293811200000.0})", 2011},
        {R"({"publishTime":253402271999999})", 9999},
        {R"({"publishTime":253402272000000})", std::nullopt}, // year 10000
        {R"({"publishTime":0,"album":{"publishTime":1293811200000}})", 2011},
        {R"({"publishTime":1e20})", std::nullopt},
    };
    for (const year_row &r : years) {
        CAPTURE(r.json);
        CHECK(read(r.json).year == r.year);
    }
}

TEST_CASE("the cover's address asks over HTTPS for the size of a tag's cover")
{
    struct row {
        const char *picture_url;
        std::optional<std::string> address;
    };
    // The size is added with "&" where there is a query already and with "?" where there is none,
    // but before any "#", since a fragment is not sent to the server. In "a?b#c?d" the second "?"
    // belongs to the fragment and does not count as a query. The scheme is matched in any case. An
    // address without a host, or with a space or line break in it, gives none.
    const std::vector<row> rows{
        {"https://p1.example/a.jpg", "https://p1.example/a.jpg?param=500y500"},
        {"http://p1.example/a.jpg", "https://p1.example/a.jpg?param=500y500"},
        {"HTTPS://p1.example/a.jpg", "https://p1.example/a.jpg?param=500y500"},
        {"https://p1.example/a.jpg?x=1", "https://p1.example/a.jpg?x=1&param=500y500"},
        {"https://p1.example/a.jpg#top", "https://p1.example/a.jpg?param=500y500#top"},
        {"https://p1.example/a?b#c?d", "https://p1.example/a?b&param=500y500#c?d"},
        {"ftp://p1.example/a.jpg", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"//p1.example/a.jpg", std::nullopt},
        {"https://", std::nullopt},
        {"https:///a.jpg", std::nullopt},
        {"https://p1.example/a b.jpg", std::nullopt},
        {"https://p1.example/a.jpg\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const row &r : rows) {
        CAPTURE(r.picture_url);
        CHECK(cover_address(r.picture_url) == r.address);
    }
}

TEST_CASE("the cover's address of a track")
{
    struct row {
        const char *json;
        std::optional<std::string> address;
    };
    // A null picUrl in "album" gives way to the one in "al". Only a picUrl inside an album object
    // counts, not one in the track itself, and a "data:" address is refused for its scheme.
    const std::vector<row> rows{
        {R"({"album":{"picUrl":"https://p.example/1.jpg"}})",
         "https://p.example/1.jpg?param=500y500"},
        {R"({"al":{"picUrl":"https://p.example/2.jpg"}})", "https://p.example/2.jpg?param=500y500"},
        {R"({"album":{"picUrl":null},"al":{"picUrl":"https://p.example/2.jpg"}})",
         "https://p.example/2.jpg?param=500y500"},
        {R"({"album":{"picUrl":"data:image/png;base64,AA"}})", std::nullopt},
        {R"({"album":{"picUrl":5}})", std::nullopt},
        {R"({"picUrl":"https://p.example/3.jpg"})", std::nullopt},
        {R"({"album":"https://p.example/3.jpg"})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const row &r : rows) {
        CAPTURE(r.json);
        // The address found comes back already rewritten, with the size asked for, not as the
        // service wrote it.
        CHECK(read_cover_address(boost::json::parse(r.json)) == r.address);
    }
}
