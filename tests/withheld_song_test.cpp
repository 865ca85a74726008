/*
 * Checks how the reason a song is withheld is read from a privilege object, carried to the songs
 * of a reply, and told apart from the address of the service's 404 page. The JSON texts go through
 * parse_json_reply first and then to the reader under test, and the outcome is read back from the
 * song list or the map of names. Nothing is fetched, so each case rests on the literals beside it.
 */
#include "downloading/service/playlist_track_ids.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/withheld_song.h"
#include "tests/support/doctest_values.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The text in what names the doctest subcase. Subcases opened on one source line are told apart by
// name, so it must be unique within its table or the later case would be skipped.
struct privilege_case {
    const char *what;
    std::string privilege;
    // Empty when the privilege gives no reason to withhold the song.
    std::optional<std::string> reason;
};

struct page_case {
    const char *what;
    std::string address;
    bool is_404_page;
};

// The withheld reasons a song list holds, in its order, "-" for none.
std::vector<std::string> reasons_in(const song_list_map &songs)
{
    std::vector<std::string> reasons;
    for (std::size_t at = 0; at < songs.size(); ++at)
        reasons.push_back(songs.details_at(at).withheld.value_or("-"));
    return reasons;
}

} // namespace

TEST_CASE("what a privilege says of a song withheld")
{
    const std::vector<privilege_case> cases{
        {"no copyright", R"({"id":1,"st":-200,"fee":0,"pl":0})", "无版权"},
        {"no copyright before members only", R"({"id":1,"st":-1,"fee":1})", "无版权"},
        {"members only", R"({"id":1,"st":0,"fee":1,"pl":0})", "仅限会员"},
        {"bought album only", R"({"id":1,"st":0,"fee":4,"pl":0})", "需购买专辑"},
        {"free", R"({"id":1,"st":0,"fee":0,"pl":320000})", std::nullopt},
        {"free at a low rate", R"({"id":1,"st":0,"fee":8,"pl":128000})", std::nullopt},
        {"not playable, no reason given", R"({"id":1,"st":0,"fee":0,"pl":0})", std::nullopt},
        {"fee as text", R"({"id":1,"fee":"1"})", std::nullopt},
        {"st as a fraction", R"({"id":1,"st":-0.5})", std::nullopt},
        {"not an object", "[1]", std::nullopt},
    };
    for (const privilege_case &c : cases) {
        SUBCASE(c.what)
        {
            CAPTURE(c.privilege);
            CHECK(withheld_reason(parse_json_reply(c.privilege)) == c.reason);
        }
    }
}

TEST_CASE("the reasons go with the songs of playlist, song and song-detail replies")
{
    // Privileges are matched to songs by numeric id, not by position. The entry without an id, the
    // one whose id is text and the bare 7 must be passed over, so song 4 ends with no reason
    // although two entries carry fee 4.
    const std::string privileges =
        R"("privileges":[{"id":1,"fee":1},{"id":2,"fee":0},{"id":3,"st":-200},{"fee":4},
                         {"id":"4","fee":4},7])";
    SUBCASE("playlist")
    {
        song_list_map songs;
        read_tracks(parse_json_reply(R"({"code":200,"result":{"tracks":[{"name":"a","id":1},
            {"name":"b","id":2},{"name":"c","id":3},{"name":"d","id":4}]},)" +
                                     privileges + "}"),
                    songs);
        CHECK(reasons_in(songs) == std::vector<std::string>{"仅限会员", "-", "无版权", "-"});
    }
    SUBCASE("song, by the id typed")
    {
        song_list_map songs;
        // The song in this reply has no id, so the typed "3" must select the privilege, the one
        // with st -200.
        read_songs(parse_json_reply(R"({"songs":[{"name":"c"}],)" + privileges + "}"), "3", songs);
        CHECK(reasons_in(songs) == std::vector<std::string>{"无版权"});
    }
    SUBCASE("song details of a playlist beyond its first reply")
    {
        const auto names = read_song_names(parse_json_reply(
            R"({"songs":[{"name":"a","id":1},{"name":"b","id":2}],)" + privileges + "}"));
        // The map is keyed by the id as text, and at() throws if a song is missing, which fails
        // the case.
        CHECK(names.at("1").details.withheld == "仅限会员");
        CHECK(names.at("2").details.withheld == std::nullopt);
    }
    SUBCASE("privileges that are no array")
    {
        song_list_map songs;
        read_tracks(parse_json_reply(
                        R"({"result":{"tracks":[{"name":"a","id":1}]},"privileges":{"id":1}})"),
                    songs);
        // The song must still be listed, only without a reason.
        CHECK(reasons_in(songs) == std::vector<std::string>{"-"});
    }
}

TEST_CASE("the music service's 404 page")
{
    // Scheme, port, query and the host's letter case do not matter, but the host must match in
    // full and the path must be exactly /404.
    const std::vector<page_case> cases{
        {"over http, as the service redirects", "http://music.163.com/404", true},
        {"over https, another port, the host's case", "https://Music.163.com:8443/404", true},
        {"with a query", "https://music.163.com/404?id=1", true},
        {"another host", "https://m701.music.126.net/404", false},
        {"another path", "https://music.163.com/song/404", false},
        {"a file named so", "https://music.163.com/404.mp3", false},
        {"the media address itself", "https://music.163.com/song/media/outer/url?id=1.mp3", false},
        {"no address", "", false},
    };
    for (const page_case &c : cases) {
        SUBCASE(c.what)
        {
            CAPTURE(c.address);
            CHECK(is_service_404_page(c.address, "music.163.com") == c.is_404_page);
        }
    }
}
