/*
 * Checks the two directions between text and typed_id: read_typed_id takes what was typed or
 * pasted into an entry and gives a kind with its digits, or nothing, and link_of gives the link
 * for such an ID. The first test runs a table in which row() builds the accepted texts and
 * refused() the others, each as a subcase of its own. The second test joins both functions,
 * reading each link back in two entries. Throughout, the entry's kind decides only for bare
 * digits; a link carries its own kind, which wins.
 */
#include "downloading/service/typed_id.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One table row: a text, the entry it is put into and the expected reading. The entry is playlist
// or song throughout the table, while the reading can be of any kind.
struct entry_text {
    // Names the subcase, so it must differ from row to row.
    const char *what;
    id_kind entry;
    std::string text;
    std::optional<typed_id> read; // none: refused
};

// Short names for the kinds, so that the tables below stay readable.
constexpr id_kind playlist = id_kind::playlist;
constexpr id_kind song = id_kind::song;
constexpr id_kind album = id_kind::album;
constexpr id_kind artist = id_kind::artist;
constexpr id_kind radio = id_kind::radio;
constexpr id_kind program = id_kind::program;
constexpr id_kind user = id_kind::user;

// Two parameters are of type id_kind, so swapping them compiles: entry is where the text is put,
// kind is what it must be read as. A song link in the playlist entry has entry playlist and kind
// song.
entry_text row(const char *what, id_kind entry, std::string text, id_kind kind, std::string id)
{
    return {what, entry, std::move(text), typed_id{kind, std::move(id)}};
}

// Expects no ID at all, which is not the same as an ID with empty text.
entry_text refused(const char *what, id_kind entry, std::string text)
{
    return {what, entry, std::move(text), std::nullopt};
}

// Gives doctest a readable name to print, as an enum class has no text of its own.
const char *kind_name(id_kind kind)
{
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // kind is added.
    switch (kind) {
    case id_kind::playlist:
        return "playlist";
    case id_kind::song:
        return "song";
    case id_kind::album:
        return "album";
    case id_kind::artist:
        return "artist";
    case id_kind::radio:
        return "radio";
    case id_kind::program:
        return "program";
    case id_kind::user:
        return "user";
    }
    // Reached only by a value outside the listed kinds.
    return "?";
}

} // namespace

// For text without a link the table sets these rules: blanks at both ends are dropped, the
// ideographic space included, and what remains must be 1 to 19 ASCII digits. So 19 digits pass and
// 20 are refused, as are full-width digits, signs, exponents, commas and inner spaces. The ID
// stays text, which is why 007 keeps its zeros. The kind is then the entry's.
TEST_CASE("entry texts")
{
    // For links, the host must match as a whole in any letter case: a longer name, a user name
    // before an @ or a mention in another link's path does not count. The scheme may be absent,
    // http or https. The link may stand inside other text or after another address. The ID comes
    // from the path or from the parameter named exactly id, so userid=9&id=111 gives 111. The
    // route gives the kind: djradio and radio both mean radio, dj means program, and user/home is
    // a user while user/follows is refused.
    const std::vector<entry_text> cases{
        row("playlist id", playlist, "12345", playlist, "12345"),
        row("song id", song, "186016", song, "186016"),
        row("spaces and tab trimmed", playlist, "  12345 \t", playlist, "12345"),
        row("ideographic space trimmed", song, "\u3000186016\u3000", song, "186016"),
        row("19 digits", playlist, "1234567890123456789", playlist, "1234567890123456789"),
        row("leading zero kept", song, "007", song, "007"),
        refused("empty", playlist, ""),
        refused("only spaces", song, " \u3000 "),
        refused("list", playlist, "1,2"),
        refused("inner space", playlist, "12 34"),
        refused("letters", song, "abc"),
        refused("negative", playlist, "-5"),
        refused("exponent", song, "1e5"),
        refused("20 digits", playlist, "12345678901234567890"),
        refused("full-width digits", song, "１２３"),
        refused("userid alone", playlist, "userid=9"),

        row("web player playlist", playlist, "https://music.163.com/#/playlist?id=111&userid=9",
            playlist, "111"),
        row("playlist path", playlist, "https://music.163.com/playlist?id=111", playlist, "111"),
        row("own playlist in the web player", song,
            "https://music.163.com/#/my/m/music/playlist?id=111", playlist, "111"),
        row("no scheme, song", song, "music.163.com/#/song?id=186016", song, "186016"),
        row("plain http", playlist, "http://music.163.com/song?id=186016", song, "186016"),
        row("mobile playlist", playlist, "https://y.music.163.com/m/playlist?id=111&userid=9",
            playlist, "111"),
        row("song id in the path", song, "https://m.music.163.com/m/song/186016", song, "186016"),
        row("playlist id in the path", song, "https://music.163.com/playlist/111/", playlist,
            "111"),
        row("userid before id", playlist, "https://music.163.com/playlist?userid=9&id=111",
            playlist, "111"),
        row("song link in the playlist entry", playlist,
            "https://music.163.com/song?id=186016&userid=9", song, "186016"),
        row("playlist link in the song entry", song, "https://music.163.com/#/playlist?id=111",
            playlist, "111"),
        row("share text", song,
            "分享xx创建的歌单「我的歌单」: https://y.music.163.com/m/playlist?id=111&userid=9 "
            "(来自@网易云音乐)",
            playlist, "111"),
        row("share text, no spaces around", playlist,
            "分享单曲「晴天」https://y.music.163.com/m/song?id=186016&userid=9。", song, "186016"),
        row("link ending a sentence", playlist, "听听 https://music.163.com/song?id=186016.", song,
            "186016"),
        row("link after another address", playlist,
            "https://example.com/x https://music.163.com/song?id=5", song, "5"),
        row("host in capitals", playlist, "HTTPS://MUSIC.163.COM/#/playlist?id=111", playlist,
            "111"),
        row("web player album", playlist, "https://music.163.com/#/album?id=18905", album, "18905"),
        row("album path", song, "music.163.com/album?id=18905", album, "18905"),
        row("album id in the path", playlist, "https://music.163.com/album/18905/", album, "18905"),
        row("mobile album", song, "https://y.music.163.com/m/album?id=18905&userid=9", album,
            "18905"),
        row("album share text", song,
            "分享周杰伦的专辑《叶惠美》: http://music.163.com/album/18905/?userid=9  "
            "(来自@网易云音乐)",
            album, "18905"),
        row("web player artist", playlist, "https://music.163.com/#/artist?id=6452", artist,
            "6452"),
        row("artist path", song, "music.163.com/artist?id=6452", artist, "6452"),
        row("mobile artist", playlist, "https://y.music.163.com/m/artist?id=6452", artist, "6452"),
        row("web player radio", playlist, "https://music.163.com/#/djradio?id=336355127", radio,
            "336355127"),
        row("web player radio, short route", song, "https://music.163.com/#/radio?id=336355127",
            radio, "336355127"),
        row("radio path", playlist, "music.163.com/radio?id=336355127&userid=9", radio,
            "336355127"),
        row("mobile radio", song, "https://y.music.163.com/m/radio?id=336355127", radio,
            "336355127"),
        row("radio share text", playlist,
            "分享小明创建的电台《深夜电台》: https://y.music.163.com/m/radio?id=336355127&userid=9 "
            "(来自@网易云音乐)",
            radio, "336355127"),
        row("web player program", playlist, "https://music.163.com/#/program?id=2061034798",
            program, "2061034798"),
        row("program id in the path", song, "https://music.163.com/program/2061034798/?userid=9",
            program, "2061034798"),
        row("web player's older program route", playlist,
            "https://music.163.com/#/dj?id=2061034798", program, "2061034798"),
        row("mobile program", song, "https://y.music.163.com/m/program?id=2061034798", program,
            "2061034798"),
        row("web player user page", playlist, "https://music.163.com/#/user/home?id=48353", user,
            "48353"),
        row("user page path", song, "music.163.com/user/home?id=48353", user, "48353"),
        row("mobile user page", playlist, "https://y.music.163.com/m/user?id=48353", user, "48353"),
        row("user page share text", song,
            "分享小明的个人主页: https://y.music.163.com/m/user?id=48353&userid=9 "
            "(来自@网易云音乐)",
            user, "48353"),

        refused("only userid", playlist, "https://music.163.com/playlist?userid=9"),
        refused("another host", playlist, "https://music.evil.com/playlist?id=1"),
        refused("longer host", playlist, "https://music.163.com.evil.com/playlist?id=1"),
        refused("host ending in the service's", song, "https://evilmusic.163.com/song?id=1"),
        refused("user name like the host", song, "https://music.163.com@evil.com/song?id=1"),
        refused("host in another link's path", song, "https://evil.com/music.163.com/song?id=1"),
        refused("other scheme", playlist, "ftp://music.163.com/playlist?id=1"),
        refused("album without its id", song, "https://music.163.com/#/album?userid=9"),
        refused("a user's follows", playlist, "https://music.163.com/#/user/follows?id=48353"),
        refused("a user's events", song, "https://music.163.com/user/event?id=48353"),
        refused("home of no user", playlist, "https://music.163.com/#/home?id=48353"),
        refused("radio category", song,
                "https://music.163.com/#/discover/djradio/category?id=2001"),
        refused("no id", song, "https://music.163.com/#/song"),
        refused("id not digits", song, "https://music.163.com/song?id=1e5"),
        refused("full-width id", song, "https://music.163.com/song?id=１２３"),
        refused("20-digit id", song, "https://music.163.com/song?id=12345678901234567890"),
    };
    for (const entry_text &c : cases) {
        // doctest runs the test case again for each subcase, entering one per pass, so the table
        // is rebuilt every time. It tells subcases apart by name, file and line; as all of these
        // share one line, a repeated name would leave the second row unrun.
        SUBCASE(c.what)
        {
            // Printed only when a check in this scope fails, to show the text and entry behind it.
            CAPTURE(c.text);
            CAPTURE(kind_name(c.entry));
            const std::optional<typed_id> found = read_typed_id(c.text, c.entry);
            // Stops the subcase when one side has an ID and the other has none, so that c.read can
            // be dereferenced below whenever found can.
            REQUIRE(found.has_value() == c.read.has_value());
            if (found) {
                // Compared by name so that a failure prints words. The std::string on one side
                // makes this a comparison of contents rather than of two pointers.
                CHECK(kind_name(found->kind) == std::string(kind_name(c.read->kind)));
                // Compared as text, so 007 and 7 would differ.
                CHECK(found->id == c.read->id);
            }
        }
    }
}

// link_of knows only the kind and the digits, so an ID read from a mobile link or a share text
// also gets the web player's form.
TEST_CASE("an ID's link is the web player's, read back as that ID in either entry")
{
    struct linked {
        typed_id typed;
        std::string link;
    };
    // One row for each kind that kind_name lists; a new kind needs its row added by hand. Two
    // routes differ from the kind's name: radio uses djradio and user uses user/home.
    const std::vector<linked> cases{
        {{playlist, "111"}, "https://music.163.com/#/playlist?id=111"},
        {{song, "186016"}, "https://music.163.com/#/song?id=186016"},
        {{album, "18905"}, "https://music.163.com/#/album?id=18905"},
        {{artist, "6452"}, "https://music.163.com/#/artist?id=6452"},
        {{radio, "336355127"}, "https://music.163.com/#/djradio?id=336355127"},
        {{program, "2061034798"}, "https://music.163.com/#/program?id=2061034798"},
        {{user, "48353"}, "https://music.163.com/#/user/home?id=48353"},
    };
    for (const linked &one : cases) {
        // There are no subcases here: one pass goes through all rows, and this tells which kind a
        // failed check belongs to.
        CAPTURE(kind_name(one.typed.kind));
        CHECK(link_of(one.typed) == one.link);
        // Reads the expected link from the table rather than link_of's result, so the two
        // functions are checked independently. An optional without a value is unequal to any ID,
        // so a refusal fails the check without a separate test for it.
        CHECK(read_typed_id(one.link, playlist) == one.typed);
        // The same link in the other entry must give the same ID, since the entry's kind has no
        // say over a link.
        CHECK(read_typed_id(one.link, song) == one.typed);
    }
}
