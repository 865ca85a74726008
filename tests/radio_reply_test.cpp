/*
 * Checks how replies about radio programs are turned into entries of a run, pages of a list and a
 * radio's heading. The program cases all start from one complete JSON program and override only
 * the fields they are about, so a changed result comes from those fields. The page and heading
 * cases parse small replies of their own. Everything is in memory: no request is made and no state
 * passes from one case to another.
 */
#include "downloading/service/radio_reply.h"

#include "downloading/failures.h"
#include "downloading/service/reply_reading.h"
#include "tests/support/doctest_values.h"

#include <boost/json/parse.hpp>

#include <doctest/doctest.h>

#include <string>

namespace {

// A program as the service's pages give it, with the fields a case changes spliced in.
boost::json::value program_with(const std::string &fields)
{
    // Spliced fields come last because Boost.JSON keeps the last of duplicate keys, so they
    // replace the ones above. The argument must be empty or begin with a comma, and must not end
    // with one. An object is replaced whole, not merged: a case that gives its own "radio" loses
    // the id and picUrl here.
    return boost::json::parse(
        R"({"id":9001,"name":"第一期","mainTrackId":555,"duration":2400000,)"
        R"("createTime":1609430400000,"description":"Show notes\nline two",)"
        R"("coverUrl":"http://p1.music.126.net/cover.jpg",)"
        R"("radio":{"id":77,"name":"夜读","picUrl":"https://p2.music.126.net/radio.jpg",)"
        R"("radioFeeType":0},"dj":{"nickname":"主播"})" +
        fields + "}");
}

} // namespace

TEST_CASE("a program as an entry of its radio's run")
{
    SUBCASE("an episode: its name, key, tag, cover and main track")
    {
        // The serial 1 wins over the place 5, and is padded to three digits: "001".
        const program_entry entry = read_program(program_with(R"(,"serialNum":1)"), 5);
        CHECK(entry.name == "001 - 第一期");
        CHECK(entry.key == "program:9001");
        const song_details &details = entry.details;
        CHECK(details.audio_id == std::optional<std::string>("555"));
        CHECK_FALSE(details.has_lyrics);
        CHECK(details.short_reason == std::nullopt);
        CHECK(details.duration == std::chrono::milliseconds(2400000));
        CHECK(details.tags.title == std::optional<std::string>("第一期"));
        CHECK(details.tags.artists == std::vector<std::string>{"主播"});
        CHECK(details.tags.album_artist == std::optional<std::string>("主播"));
        CHECK(details.tags.album == std::optional<std::string>("夜读"));
        CHECK(details.tags.track_number == std::optional<int>(1));
        // 2021-01-01 00:00 in China is still 2020 in UTC.
        CHECK(details.tags.year == std::optional<int>(2021));
        CHECK(details.tags.genre == std::optional<std::string>("Podcast"));
        CHECK(details.tags.comment == std::optional<std::string>("Show notes\nline two"));
        // Stops the case here if there is no cover, since the next line dereferences the optional.
        REQUIRE(details.cover_address);
        // The reply gave this address with http, and it must come out as https. Only the beginning
        // is compared, so whatever follows the path is left open.
        CHECK(details.cover_address->starts_with("https://p1.music.126.net/cover.jpg"));
    }
    SUBCASE("the number: the serial, else the place, else the name alone")
    {
        // Three digits are the least, not the most: 1234 stays whole.
        CHECK(read_program(program_with(R"(,"serialNum":1234)"), 1).name == "1234 - 第一期");
        // A serial of 0 counts as none, so the place 12 gives "012".
        CHECK(read_program(program_with(R"(,"serialNum":0)"), 12).name == "012 - 第一期");
        CHECK(read_program(program_with(""), std::nullopt).name == "第一期");
    }
    SUBCASE("without a cover of its own, the radio's; the main song's id without a main track")
    {
        const program_entry entry = read_program(
            program_with(R"(,"coverUrl":"","mainTrackId":null,"mainSong":{"id":8})"), 1);
        REQUIRE(entry.details.cover_address);
        CHECK(entry.details.cover_address->starts_with("https://p2.music.126.net/radio.jpg"));
        CHECK(entry.details.audio_id == std::optional<std::string>("8"));
    }
    SUBCASE("a paid radio's program says why it may come short")
    {
        const program_entry entry = read_program(
            program_with(R"(,"radio":{"name":"课","radioFeeType":2},"dj":{"nickname":"师"})"), 1);
        CHECK(entry.details.short_reason == std::optional<std::string>("付费节目（只能试听）"));
    }
    SUBCASE("one that names no audio, no id or no radio is refused")
    {
        // A track id of 0 counts as none, and there is no mainSong here to fall back on.
        CHECK_THROWS_AS(read_program(program_with(R"(,"mainTrackId":0)"), 1), reply_field_error);
        CHECK_THROWS_AS(read_program(program_with(R"(,"id":"x")"), 1), reply_field_error);
        CHECK_THROWS_AS(read_program(program_with(R"(,"dj":null)"), 1), reply_field_error);
    }
}

TEST_CASE("a page of a radio's programs and the radio's own reply")
{
    // The programs are empty objects: the page reader passes them on without asking for their
    // fields.
    const boost::json::value reply =
        boost::json::parse(R"({"code":200,"count":1200,"more":true,"programs":[{},{}]})");
    const radio_page page = read_radio_page(reply);
    CHECK(page.programs.size() == 2);
    CHECK(page.more);
    CHECK(page.count == std::optional<std::int64_t>(1200));
    // A missing "more" reads as false, and an empty list is a valid page, while a reply without
    // the list throws.
    const boost::json::value last = boost::json::parse(R"({"programs":[]})");
    CHECK_FALSE(read_radio_page(last).more);
    CHECK_THROWS_AS(read_radio_page(boost::json::parse(R"({"code":200})")), reply_field_error);

    const radio_heading radio = read_radio(
        boost::json::parse(R"({"code":200,"data":{"name":"夜读","dj":{"nickname":"主播"}}})"));
    CHECK(radio.name == "夜读");
    CHECK(radio.dj == "主播");
    CHECK_THROWS_AS(read_radio(boost::json::parse(R"({"code":200,"data":null})")),
                    reply_field_error);
}
