// The lyric request, its reply, the merged .lrc text, and its file beside the song with its header.

#include "downloading/tags/lrc_header.h"
#include "downloading/tags/lyric_file_name.h"
#include "downloading/tags/lyrics_reply.h"
#include "downloading/tags/merged_lyrics.h"

#include <doctest/doctest.h>

#include <boost/json/parse.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

TEST_CASE("the lyric request")
{
    // The parameters and their order are compared as one exact string, so a reordering in
    // lyric_query fails here too.
    CHECK(lyric_query("186016") == "/api/song/lyric?id=186016&lv=-1&kv=-1&tv=-1");
    // The id as typed goes through the query's own encoding.
    CHECK(lyric_query("1 #2") == "/api/song/lyric?id=1%20%232&lv=-1&kv=-1&tv=-1");
}

TEST_CASE("the lyrics of a reply, or none")
{
    // An original without a value means that read_lyrics must return nothing at all; the row's
    // translation is then not compared.
    struct row {
        const char *json;
        std::optional<std::string> original;
        std::string translation;
    };
    // A true "nolyric" or "uncollected" wins over lyric text in the same reply, while false
    // changes nothing. Original lyrics of white space alone count as none, even with a translation
    // beside them. A translation that is missing, null or empty still leaves the original, with an
    // empty translation. Values of another JSON type, such as a number for the lyric, a string for
    // "lrc" or an array at the root, give no lyrics rather than an error.
    const std::vector<row> rows{
        {R"({"lrc":{"version":3,"lyric":"[00:01.00]故事的小黄花\n"},
             "tlyric":{"version":1,"lyric":"[00:01.00]little yellow flower\n"},"code":200})",
         "[00:01.00]故事的小黄花\n", "[00:01.00]little yellow flower\n"},
        {R"({"lrc":{"lyric":"[00:01.00]a"},"tlyric":{"lyric":""}})", "[00:01.00]a", ""},
        {R"({"lrc":{"lyric":"[00:01.00]a"},"tlyric":{"lyric":null}})", "[00:01.00]a", ""},
        {R"({"lrc":{"lyric":"[00:01.00]a"}})", "[00:01.00]a", ""},
        {R"({"lrc":{"lyric":"[00:01.00]a"},"nolyric":false,"uncollected":false})", "[00:01.00]a",
         ""},
        {R"({"nolyric":true,"code":200})", std::nullopt, ""},
        {R"({"lrc":{"lyric":"[00:01.00]a"},"nolyric":true})", std::nullopt, ""},
        {R"({"uncollected":true,"code":200})", std::nullopt, ""},
        {R"({"lrc":{"lyric":"[00:01.00]a"},"uncollected":true})", std::nullopt, ""},
        {R"({"lrc":{"lyric":" \r\n\t"},"tlyric":{"lyric":"[00:01.00]b"}})", std::nullopt, ""},
        {R"({"lrc":{"lyric":7}})", std::nullopt, ""},
        {R"({"lrc":"[00:01.00]a"})", std::nullopt, ""},
        {R"({"code":200})", std::nullopt, ""},
        {R"([{"lrc":{"lyric":"[00:01.00]a"}}])", std::nullopt, ""},
    };
    for (const row &r : rows) {
        CAPTURE(r.json);
        const std::optional<song_lyrics> lyrics = read_lyrics(boost::json::parse(r.json));
        // REQUIRE leaves the test case on a mismatch, so below it a value in lyrics means one in
        // r.original, and dereferencing that is defined.
        REQUIRE(lyrics.has_value() == r.original.has_value());
        if (lyrics) {
            CHECK(lyrics->original == *r.original);
            CHECK(lyrics->translation == r.translation);
        }
    }
}

TEST_CASE("each translated line after its original, with the original's stamps")
{
    struct row {
        // Only names the row in a failure's message, through CAPTURE.
        const char *name;
        const char *original;
        const char *translation;
        const char *merged;
    };
    // Lines pair up by the time a stamp stands for, not by its spelling: [00:01.12] and
    // [00:01.120] are both 1120 ms, and the merged line takes the original's spelling. The times
    // must be equal, so [00:03.01], 10 ms after [00:03.00], stays a line of its own, placed by
    // time. Metadata keys compare without regard to case, and the first line of a key wins: [AR:x]
    // gives way to [ar:周杰伦], and [ar:b] to [ar:a]. [0:1.00] is no stamp, so that line passes
    // through unchanged.
    const std::vector<row> rows{
        {"stamps of two digits", "[00:01.00]故事的小黄花\n[00:05.50]从出生那年就飘着\n",
         "[00:01.00]The little yellow flower\n[00:05.50]Floating since the year I was born\n",
         "[00:01.00]故事的小黄花\n[00:01.00]The little yellow flower\n"
         "[00:05.50]从出生那年就飘着\n[00:05.50]Floating since the year I was born\n"},
        {"stamps of three digits and of none", "[00:01.123]一\n[00:02]二\n",
         "[00:01.123]one\n[00:02]two\n", "[00:01.123]一\n[00:01.123]one\n[00:02]二\n[00:02]two\n"},
        {"the same time written otherwise", "[00:01.120]一\n[00:02.50]二\n[01:03]三\n",
         "[00:01.12]one\n[00:02.5]two\n[01:03.00]three\n",
         "[00:01.120]一\n[00:01.120]one\n[00:02.50]二\n[00:02.50]two\n[01:03]三\n[01:03]three\n"},
        {"CRLF in, LF out", "[00:01.00]一\r\n[00:02.00]二\r\n", "[00:01.00]one\r\n[00:02.00]two",
         "[00:01.00]一\n[00:01.00]one\n[00:02.00]二\n[00:02.00]two\n"},
        {"a line sung twice", "[00:10.00][01:10.00]副歌\n[00:20.00]二\n",
         "[00:10.00][01:10.00]chorus\n[00:20.00]two\n",
         "[00:10.00][01:10.00]副歌\n[00:10.00][01:10.00]chorus\n[00:20.00]二\n[00:20.00]two\n"},
        {"a line sung twice, translated a stamp a line", "[00:10.00][01:10.00]副歌\n",
         "[01:10.00]chorus\n[00:10.00]chorus\n",
         "[00:10.00][01:10.00]副歌\n[00:10.00][01:10.00]chorus\n"},
        {"metadata once, the translation's own after the original's",
         "[ti:晴天]\n[ar:周杰伦]\n[00:01.00]一\n",
         "[ar:周杰伦]\n[by:译者]\n[AR:x]\n[00:01.00]one\n",
         "[ti:晴天]\n[ar:周杰伦]\n[by:译者]\n[00:01.00]一\n[00:01.00]one\n"},
        {"metadata repeated in the original", "[ar:a]\n[ar:b]\n[offset:-200]\n[00:01.00]一\n", "",
         "[ar:a]\n[offset:-200]\n[00:01.00]一\n"},
        {"a translation without its original stays, in time order", "[00:01.00]一\n[00:03.00]三\n",
         "[00:04.00]four\n[00:00.50]zero\n[00:01.00]one\n[00:02.00]two\n[00:03.01]three\n",
         "[00:00.50]zero\n[00:01.00]一\n[00:01.00]one\n[00:02.00]two\n[00:03.00]三\n"
         "[00:03.01]three\n[00:04.00]four\n"},
        {"stamps with hours", "[59:59.00]前\n[1:02:03.45]后\n",
         "[59:59.00]before\n[01:02:03.450]after\n[1:02:04]later\n",
         "[59:59.00]前\n[59:59.00]before\n[1:02:03.45]后\n[1:02:03.45]after\n[1:02:04]later\n"},
        {"blank and repeated translations add no line",
         "[00:00.00] 作词 : 周杰伦\n[00:01.00]一\n[00:02.00]\n[00:03.00]三\n",
         "[00:00.00] 作词 : 周杰伦\n[00:01.00]  \n[00:02.00]\n[00:03.00]three\n",
         "[00:00.00] 作词 : 周杰伦\n[00:01.00]一\n[00:02.00]\n[00:03.00]三\n[00:03.00]three\n"},
        {"lines that are no timed line stay", "纯音乐，请欣赏\n\n[00:01.00]一\n[xx]\n[0:1.00]x\n",
         "[00:01.00]one\n", "纯音乐，请欣赏\n\n[00:01.00]一\n[00:01.00]one\n[xx]\n[0:1.00]x\n"},
        {"no translation", "[00:01.00]一\n[00:02.00]二", "", "[00:01.00]一\n[00:02.00]二\n"},
        {"a byte order mark on either", "\xef\xbb\xbf[00:01.00]一\n", "\xef\xbb\xbf[00:01.00]one\n",
         "[00:01.00]一\n[00:01.00]one\n"},
    };
    for (const row &r : rows) {
        CAPTURE(r.name);
        CHECK(merged_lyrics(r.original, r.translation) == r.merged);
    }
}

TEST_CASE("the .lrc file: UTF-8 with a byte order mark, named after the song")
{
    // The mark stands once at the start: added where the lyrics lack it, not doubled where they
    // bring one, and written even when there is nothing after it.
    CHECK(lrc_file_bytes("", "[00:01.00]一\n") == "\xef\xbb\xbf[00:01.00]一\n");
    CHECK(lrc_file_bytes("", "\xef\xbb\xbf[00:01.00]一\n") == "\xef\xbb\xbf[00:01.00]一\n");
    CHECK(lrc_file_bytes("", "") == "\xef\xbb\xbf");

    struct row {
        const char *song;
        const char *lyrics;
    };
    // Only the last .mp3 is replaced, so Track.mp3.mp3 keeps its inner one and the dot in a.b
    // stays. A name without the extension gets .lrc appended.
    const std::vector<row> rows{
        {"晴天.mp3", "晴天.lrc"}, {"晴天 (2).mp3", "晴天 (2).lrc"},
        {"a.b.mp3", "a.b.lrc"},   {"Track.mp3.mp3", "Track.mp3.lrc"},
        {"晴天", "晴天.lrc"},
    };
    for (const row &r : rows) {
        CAPTURE(r.song);
        CHECK(lyric_file_name(r.song) == r.lyrics);
    }
}

namespace {

// What the service said of a song that its .lrc's header may hold.
song_details said(std::optional<std::string> title, std::vector<std::string> artists,
                  std::optional<std::string> album, std::optional<long> milliseconds)
{
    // Fields not set here keep the defaults of song_details, so a row's header can come only from
    // these four arguments.
    song_details song;
    song.tags.title = std::move(title);
    song.tags.artists = std::move(artists);
    song.tags.album = std::move(album);
    // Without a length the duration stays as constructed, which must lead to no [length:] line,
    // not to one of 0:00.
    if (milliseconds)
        song.duration = std::chrono::milliseconds(*milliseconds);
    return song;
}

} // namespace

TEST_CASE("the .lrc file's header: what the service said, after the byte order mark, before the "
          "first timed line")
{
    using std::nullopt;
    struct row {
        const char *name;
        song_details song;
        const char *lyrics;
        const char *bytes;
    };
    // Shared by the rows whose lyrics carry no metadata, so what precedes this line in their bytes
    // comes from the header and the byte order mark.
    const char *const sung = "[00:01.00]一\n";
    // Lengths are rounded to whole seconds and then split by 60, with no hours: 269'000 ms is 269
    // s, 4 * 60 + 29, so 4:29; 59'500 rounds up to 60 s, 1:00; 3'725'499 rounds down to 3725 s, 62
    // * 60 + 5, so 62:05. The lyrics lose a line only if the header holds its key, wherever the
    // line stands: in the last row the late [ti:晚] goes, after a timed line, while [al:x] stays
    // because no album was given.
    const std::vector<row> rows{
        {"all of it", said("晴天/Live", {"周杰伦", "费玉清"}, "叶惠美", 269'000), sung,
         "\xef\xbb\xbf[ti:晴天/Live]\n[ar:周杰伦/费玉清]\n[al:叶惠美]\n[length:4:29]\n"
         "[00:01.00]一\n"},
        {"no album", said("晴天", {"周杰伦"}, nullopt, 269'000), sung,
         "\xef\xbb\xbf[ti:晴天]\n[ar:周杰伦]\n[length:4:29]\n[00:01.00]一\n"},
        {"no artists", said("晴天", {}, "叶惠美", 269'000), sung,
         "\xef\xbb\xbf[ti:晴天]\n[al:叶惠美]\n[length:4:29]\n[00:01.00]一\n"},
        {"no length", said("晴天", {"周杰伦"}, "叶惠美", nullopt), sung,
         "\xef\xbb\xbf[ti:晴天]\n[ar:周杰伦]\n[al:叶惠美]\n[00:01.00]一\n"},
        {"nothing: the lyrics as they are", said(nullopt, {}, nullopt, nullopt),
         "[ti:旧]\n[00:01.00]一\n", "\xef\xbb\xbf[ti:旧]\n[00:01.00]一\n"},
        // Brackets full-width, the line break a space: one header line, no time stamp.
        {"a hostile title and artists", said("a]\n[00:00.00]x", {"b[", "c]"}, nullopt, nullopt),
         sung, "\xef\xbb\xbf[ti:a］ ［00:00.00］x]\n[ar:b［/c］]\n[00:01.00]一\n"},
        {"texts of control characters alone", said("\x01\x1f", {"\x07"}, "叶惠美", nullopt), sung,
         "\xef\xbb\xbf[al:叶惠美]\n[00:01.00]一\n"},
        {"a length rounded to the second", said(nullopt, {}, nullopt, 59'500), sung,
         "\xef\xbb\xbf[length:1:00]\n[00:01.00]一\n"},
        {"a length beyond an hour, in minutes", said(nullopt, {}, nullopt, 3'725'499), sung,
         "\xef\xbb\xbf[length:62:05]\n[00:01.00]一\n"},
        // The song's own say once: the lyrics' lines of those keys give way, the others stay.
        {"the lyrics' own lines of the header's keys", said("晴天", {"周杰伦"}, nullopt, nullopt),
         "\xef\xbb\xbf[ti:旧]\n[AR:旧]\n[by:译者]\n[al:x]\n[00:01.00]一\n[ti:晚]\n",
         "\xef\xbb\xbf[ti:晴天]\n[ar:周杰伦]\n[by:译者]\n[al:x]\n[00:01.00]一\n"},
    };
    for (const row &r : rows) {
        CAPTURE(r.name);
        // Header and file are checked together: lrc_header's text is handed to lrc_file_bytes,
        // which must put it after the mark and drop the lyrics' lines it replaces. With an empty
        // header the lyrics keep their own [ti:] line.
        CHECK(lrc_file_bytes(lrc_header(r.song), r.lyrics) == r.bytes);
    }
}
