/*
 * Checks how JSON replies of the music service are read and how song-detail queries are built.
 * Each reply passes through parse_json_reply, and the resulting document goes to one reader. An
 * unusable count or code reads as an empty optional, while a reply without a usable list throws
 * reply_field_error. Among track ids one bad element refuses the whole reply; among songs it is
 * merely left out. The queries are taken apart again by ids_in, so their batches can be compared
 * with the ids that went in.
 */
#include "downloading/service/playlist_track_ids.h"
#include "downloading/service/reply_reading.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The names read, as "id=name" in id order, so a failed comparison shows them.
std::vector<std::string> sorted_entries(const std::unordered_map<std::string, named_song> &names)
{
    // An unordered_map has no fixed order, so the entries are sorted before they are compared.
    // They sort as text, "10=a" before "2=a", and expected lists must be written in that order.
    std::vector<std::string> out;
    out.reserve(names.size());
    // The + binds tighter than the +=, so the name is appended to the temporary "id=" and the
    // map's key stays as it was.
    for (const auto &[id, song] : names)
        out.push_back(id + "=" += song.name);
    std::sort(out.begin(), out.end());
    return out;
}

// The ids of one song-detail query, empty when it is not of that form.
std::vector<std::string> ids_in(const std::string &query)
{
    const std::string prefix = "/api/song/detail/?ids=%5B";
    const std::string suffix = "%5D";
    if (!query.starts_with(prefix) || !query.ends_with(suffix))
        return {};
    // The subtraction can't wrap round: the prefix ends in "%5B" and the suffix is "%5D", so the
    // two can't overlap in a shorter query.
    const std::string list =
        query.substr(prefix.size(), query.size() - prefix.size() - suffix.size());
    std::vector<std::string> ids;
    // For the last id comma is npos, and npos - start is still large enough for substr to take the
    // rest. An empty list gives one empty id rather than none, so a query without ids would count
    // as a batch of size 1.
    for (std::size_t start = 0;;) {
        const std::size_t comma = list.find(',', start);
        ids.push_back(list.substr(start, comma - start));
        if (comma == std::string::npos)
            return ids;
        start = comma + 1;
    }
}

// Used for track counts and service codes alike; nullopt in "read" means the reply holds no usable
// number.
struct number_case {
    const char *what;
    std::string reply;
    std::optional<std::int64_t> read;
};

// When "refused" is set, "ids" is not looked at.
struct track_ids_case {
    const char *what;
    std::string reply;
    std::size_t max_ids;
    bool refused;
    std::vector<std::string> ids;
};

struct song_names_case {
    const char *what;
    std::string reply;
    bool refused;
    std::vector<std::string> names; // "id=name", sorted
};

struct batches_case {
    const char *what;
    int count;
    std::size_t per_request;
    std::vector<std::size_t> sizes;
};

} // namespace

// Zero is a real count and must stay distinct from a missing one. A negative, fractional, quoted
// or too large number reads as missing, and none of these replies may throw.
TEST_CASE("track counts")
{
    const std::vector<number_case> cases{
        {"count", R"({"result":{"trackCount":1205,"tracks":[]}})", 1205},
        {"zero", R"({"result":{"trackCount":0}})", 0},
        {"missing", R"({"result":{}})", std::nullopt},
        {"no result", R"({"code":404})", std::nullopt},
        {"negative", R"({"result":{"trackCount":-1}})", std::nullopt},
        {"fraction", R"({"result":{"trackCount":2.5}})", std::nullopt},
        {"text", R"({"result":{"trackCount":"12"}})", std::nullopt},
        {"beyond exact", R"({"result":{"trackCount":1e300}})", std::nullopt},
        {"reply an array", "[5]", std::nullopt},
    };
    for (const number_case &c : cases) {
        SUBCASE(c.what)
        {
            CAPTURE(c.reply);
            CHECK(read_track_count(parse_json_reply(c.reply)) == c.read);
        }
    }
}

// Unlike a count, a code may be negative. It is read from the top level alone, so the 200 inside
// "result" doesn't count.
TEST_CASE("service codes")
{
    const std::vector<number_case> cases{
        {"rate limited", R"({"code":406,"msg":"操作频繁，请稍候再试"})", 406},
        {"taken for a robot", R"({"code":-462})", -462},
        {"ok with a playlist", R"({"code":200,"playlist":{"trackIds":[]}})", 200},
        {"missing", R"({"result":{"code":200}})", std::nullopt},
        {"text", R"({"code":"406"})", std::nullopt},
        {"fraction", R"({"code":200.5})", std::nullopt},
        {"reply an array", R"([{"code":406}])", std::nullopt},
    };
    for (const number_case &c : cases) {
        SUBCASE(c.what)
        {
            CAPTURE(c.reply);
            CHECK(read_service_code(parse_json_reply(c.reply)) == c.read);
        }
    }
}

TEST_CASE("track ids")
{
    // Takes only the array's text and puts a whole reply round it, while "refused" below takes the
    // full reply, since there the outer parts may be what is wrong.
    const auto read = [](const char *what, const std::string &track_ids, std::size_t max_ids,
                         std::vector<std::string> ids) {
        return track_ids_case{what, R"({"code":200,"playlist":{"trackIds":)" + track_ids + "}}",
                              max_ids, false, std::move(ids)};
    };
    // The default limit is far above the length of these lists, so a row that doesn't set it is
    // refused for its content and not for its size.
    const auto refused = [](const char *what, const std::string &reply,
                            std::size_t max_ids = 100'000) {
        return track_ids_case{what, reply, max_ids, true, {}};
    };
    const auto track_ids = [](const std::string &track_ids) {
        return R"({"playlist":{"trackIds":)" + track_ids + "}}";
    };

    // Ids are exact up to 2^53 - 1. A double can't hold 2^53 + 1: 9007199254740993.0 rounds to
    // 9007199254740992, the id of a different song, so it must be refused. A list longer than
    // max_ids is refused too, not shortened: three ids pass a limit of 3, four do not.
    const std::vector<track_ids_case> cases{
        read("playlist order kept",
             R"([{"id":347230,"v":7,"at":1},{"id":186016,"v":3},{"id":1901371647}])", 100'000,
             {"347230", "186016", "1901371647"}),
        read("empty", "[]", 100'000, {}),
        read("largest exact id", R"([{"id":9007199254740991}])", 100'000, {"9007199254740991"}),
        read("exactly max_ids", R"([{"id":1},{"id":2},{"id":3}])", 3, {"1", "2", "3"}),
        refused("more than max_ids", track_ids(R"([{"id":1},{"id":2},{"id":3},{"id":4}])"), 3),
        refused("no trackIds", R"({"playlist":{"tracks":[]}})"),
        refused("no playlist", R"({"code":404,"msg":"not found"})"),
        refused("trackIds not an array", track_ids(R"({"id":1})")),
        refused("trackIds null", track_ids("null")),
        refused("element a bare number", track_ids(R"([{"id":1},2])")),
        refused("element without id", track_ids(R"([{"id":1},{"v":2}])")),
        refused("id as text", track_ids(R"([{"id":"186016"}])")),
        refused("id a fraction", track_ids(R"([{"id":1.5}])")),
        refused("id 2^53 + 1", track_ids(R"([{"id":9007199254740993}])")),
        refused("id 2^53 + 1 as a fraction", track_ids(R"([{"id":9007199254740993.0}])")),
        refused("reply an array", "[]"),
    };
    for (const track_ids_case &c : cases) {
        SUBCASE(c.what)
        {
            CAPTURE(c.reply);
            // Parsed outside the check, so an exception from the parser fails the case instead of
            // passing for a refusal by read_track_ids.
            const boost::json::value document = parse_json_reply(c.reply);
            if (c.refused)
                CHECK_THROWS_AS(read_track_ids(document, c.max_ids), reply_field_error);
            else
                CHECK(read_track_ids(document, c.max_ids) == c.ids);
        }
    }
}

TEST_CASE("song names")
{
    const auto read = [](const char *what, const std::string &songs,
                         std::vector<std::string> names) {
        return song_names_case{what, R"({"code":200,"songs":)" + songs + "}", false,
                               std::move(names)};
    };
    const auto refused = [](const char *what, const std::string &reply) {
        return song_names_case{what, reply, true, {}};
    };

    // An empty name is still a name: "/intro" is cut to nothing and kept as "2=", while a song
    // whose name is missing, null or a number is left out. Each lone surrogate gives its own "_",
    // so the reversed pair reads as "__".
    const std::vector<song_names_case> cases{
        read("out of order, matched by id",
             R"([{"name":"七里香","id":347230},{"name":"晴天","id":186016}])",
             {"186016=晴天", "347230=七里香"}),
        read("names cut at the first slash",
             R"([{"name":"晴天/Live/2004","id":1},{"name":"/intro","id":2}])", {"1=晴天", "2="}),
        read("without a name, left out",
             R"([{"id":1},{"name":null,"id":2},{"name":3,"id":4},)"
             R"({"name":"a","id":5}])",
             {"5=a"}),
        read("without an exact id, left out",
             R"([{"name":"a"},{"name":"b","id":"2"},{"name":"c","id":1.5},)"
             R"({"name":"d","id":9007199254740993},{"name":"e","id":6}])",
             {"6=e"}),
        read("element not an object, left out", R"([7,null,{"name":"a","id":1}])", {"1=a"}),
        // No UTF-8 text holds a lone surrogate: such an escape reads as "_", a pair as its
        // character, an escaped backslash as itself.
        read("escaped surrogates",
             R"([{"name":"\ud83c\udfb5","id":1},{"name":"a\ud800\u0041","id":2},)"
             R"({"name":"\udc00\ud800","id":3},{"name":"\\ud800","id":4},)"
             R"({"name":"b\ud800","id":5}])",
             {"1=🎵", "2=a_A", "3=__", "4=\\ud800", "5=b_"}),
        read("empty", "[]", {}),
        refused("no songs", R"({"code":400})"),
        refused("songs not an array", R"({"songs":{"name":"a","id":1}})"),
        refused("reply an array", R"([{"songs":[]}])"),
    };
    for (const song_names_case &c : cases) {
        SUBCASE(c.what)
        {
            CAPTURE(c.reply);
            const boost::json::value document = parse_json_reply(c.reply);
            if (c.refused)
                CHECK_THROWS_AS(read_song_names(document), reply_field_error);
            else
                CHECK(sorted_entries(read_song_names(document)) == c.names);
        }
    }
}

TEST_CASE("song detail batches")
{
    // A full batch must not be followed by an empty one: 500 ids make one request, 501 make two,
    // and 1205 split into 500, 500 and 205.
    const std::vector<batches_case> cases{
        {"none, no request", 0, 500, {}},
        {"one", 1, 500, {1}},
        {"exactly full", 500, 500, {500}},
        {"one beyond full", 501, 500, {500, 1}},
        {"a large playlist", 1205, 500, {500, 500, 205}},
        {"one per request", 3, 1, {1, 1, 1}},
    };
    for (const batches_case &c : cases) {
        SUBCASE(c.what)
        {
            std::vector<std::string> ids;
            ids.reserve(static_cast<std::size_t>(c.count));
            // The ids are all different and rising, so one that is lost, repeated or moved shows
            // in the comparison at the end.
            for (int i = 0; i < c.count; ++i)
                ids.push_back(std::to_string(1'000'000 + i * 7));

            std::vector<std::size_t> seen_sizes;
            std::vector<std::string> seen_ids;
            // The sizes show where the list was split; the batches joined again show that nothing
            // was lost or reordered at the seams.
            for (const std::string &query : song_detail_queries(ids, c.per_request)) {
                const std::vector<std::string> batch = ids_in(query);
                CHECK_MESSAGE(!batch.empty(), query);
                seen_sizes.push_back(batch.size());
                seen_ids.insert(seen_ids.end(), batch.begin(), batch.end());
            }
            CHECK(seen_sizes == c.sizes);
            CHECK(seen_ids == ids);
        }
    }
}

TEST_CASE("song detail query text")
{
    // The brackets are percent-encoded but the commas stay plain.
    CHECK(song_detail_queries({"1", "2", "3"}) ==
          std::vector<std::string>{"/api/song/detail/?ids=%5B1,2,3%5D"});

    // The first 500 of 1205 ids, joined here by hand, are what the first query must hold when no
    // batch size is given, which pins the default at 500.
    std::vector<std::string> ids;
    std::string first;
    for (int i = 1; i <= 1205; ++i) {
        ids.push_back(std::to_string(i));
        if (i <= 500)
            first += (i > 1 ? "," : "") + std::to_string(i);
    }
    const std::vector<std::string> queries = song_detail_queries(ids);
    // Stops here on failure, so front() is never called on an empty vector.
    REQUIRE(queries.size() == 3);
    CHECK(queries.front() == "/api/song/detail/?ids=%5B" + first + "%5D");

    // Batches of no ids would never use up the list, so a size of zero must be refused with an
    // exception.
    CHECK_THROWS_AS(song_detail_queries(ids, 0), std::invalid_argument);
}
