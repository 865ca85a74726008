// The command line's options alone: what they ask, what is wrong with them, and the lists of
// arguments.

#include "window/terminal/command_line.h"

#include <doctest/doctest.h>

#include <sstream>

namespace {

// The kinds a bare number can take on the command line.
const char *entry_name(id_kind entry)
{
    // Only the four kinds an option can set have a word here. Any other, such as the artist kind a
    // link can give, comes out as "?:" and so shows up in the compared text.
    switch (entry) {
    case id_kind::playlist:
        return "playlist:";
    case id_kind::song:
        return "song:";
    case id_kind::radio:
        return "radio:";
    case id_kind::user:
        return "user:";
    default:
        return "?:";
    }
}

// Flattens each item to one string, so that a single comparison covers kind, list flag, text and
// order: f.txt listed after --song reads "list:song:f.txt".
std::vector<std::string> texts(const command_line &asked)
{
    std::vector<std::string> out;
    for (const command_line::item &item : asked.items)
        out.push_back((item.is_list ? "list:" : "") + std::string(entry_name(item.entry)) +
                      item.text);
    return out;
}

} // namespace

TEST_CASE("arguments take the kind of the last --song, --radio, --user or --playlist before them")
{
    // A kind stays in force past links and lists until the next kind option. "1" comes before any
    // of them and is a playlist; the album link after --song is still filed under song, as its
    // text is not looked into at this stage.
    const command_line asked = parse_command_line(
        {"1", "--song", "2", "https://music.163.com/#/album?id=3", "--list", "f.txt", "--radio",
         "6", "--user", "7", "--list", "g.txt", "--playlist", "4", "--list=-"});
    CHECK(texts(asked) == std::vector<std::string>{
                              "playlist:1", "song:2", "song:https://music.163.com/#/album?id=3",
                              "list:song:f.txt", "radio:6", "user:7", "list:user:g.txt",
                              "playlist:4", "list:playlist:-"});
    CHECK_FALSE(asked.quiet);
    CHECK_FALSE(asked.folder);
    CHECK_FALSE(asked.name_pattern);
}

TEST_CASE("options with values, in both forms, and the flags")
{
    const command_line asked = parse_command_line(
        {"--folder", "/srv/music", "--name={track} {title}", "-q", "--help", "--version", "5"});
    CHECK(asked.folder == "/srv/music");
    CHECK(asked.name_pattern == "{track} {title}");
    CHECK(asked.quiet);
    CHECK(asked.help);
    CHECK(asked.version);
    CHECK(texts(asked) == std::vector<std::string>{"playlist:5"});
}

TEST_CASE("after -- every argument is one, and - alone is one")
{
    // The "--" itself gives no item, and "--song" after it sets no kind, so "-q" is still filed as
    // a playlist.
    CHECK(texts(parse_command_line({"--", "--song", "-q"})) ==
          std::vector<std::string>{"playlist:--song", "playlist:-q"});
    CHECK(texts(parse_command_line({"-"})) == std::vector<std::string>{"playlist:-"});
}

TEST_CASE("a wrong option says what is wrong")
{
    struct wrong {
        std::vector<std::string> arguments;
        const char *said;
    };
    // The whole message is compared, and the exception's type. The kind options take nothing after
    // "=": --song=5 is refused, not read as song 5.
    for (const wrong &one : {
             wrong{{"--frobnicate"}, "unknown option --frobnicate"},
             wrong{{"-x", "5"}, "unknown option -x"},
             wrong{{"5", "--folder"}, "option --folder needs a value"},
             wrong{{"--list"}, "option --list needs a value"},
             wrong{{"--quiet=yes"}, "option --quiet takes no value"},
             wrong{{"--song=5"}, "option --song takes no value"},
             wrong{{"--radio=5"}, "option --radio takes no value"},
             wrong{{"--user=5"}, "option --user takes no value"},
         }) {
        CAPTURE(one.arguments.front());
        CHECK_THROWS_WITH_AS(parse_command_line(one.arguments), one.said, usage_error);
    }
}

TEST_CASE("a list: one argument a line, comments, blank lines and line ends dropped")
{
    // " 5 \r" is trimmed at both ends to "5", the tab before "#" still leaves a comment, a line of
    // spaces counts as blank, and the last "9" needs no line end.
    std::istringstream list("# nightly\n\n 5 \r\n\t# indented comment\nhttps://music.163.com/"
                            "song?id=7\r\n   \n9");
    CHECK(read_argument_list(list) ==
          std::vector<std::string>{"5", "https://music.163.com/song?id=7", "9"});
}

TEST_CASE("a list's text: a UTF-8 BOM skipped, UTF-16 by its BOM, else its bytes as they are")
{
    // The UTF-16 texts hold zero bytes, so their length is given: a BOM and seven units of two
    // bytes are 16. Their literals are split before a digit, as "\0" followed by "1" would be read
    // as the one octal escape \01.
    struct list_bytes {
        std::string written_by;
        std::string bytes;
    };
    // "#1\n5 丙\n" in each form; 丙 is U+4E19.
    const std::vector<list_bytes> cases{
        {"UTF-8", "#1\n5 \xE4\xB8\x99\n"},
        {"Notepad", "\xEF\xBB\xBF#1\n5 \xE4\xB8\x99\n"},
        {"PowerShell 5.1", std::string("\xFF\xFE#\0"
                                       "1\0\n\0"
                                       "5\0 \0\x19\x4E\n\0",
                                       16)},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0#\0"
                                          "1\0\n\0"
                                          "5\0 \x4E\x19\0\n",
                                          16)},
    };
    for (const list_bytes &one : cases) {
        CAPTURE(one.written_by);
        CHECK(list_text(one.bytes) == "#1\n5 \xE4\xB8\x99\n");
    }
    // Split so that the digits do not join the hex escape before them. Were the BOM not skipped,
    // it would stick to the first argument, and "111" would no longer be a bare number.
    std::istringstream with_bom("\xEF\xBB\xBF"
                                "111\n");
    CHECK(read_argument_list(with_bom) == std::vector<std::string>{"111"});
}

TEST_CASE("an argument is a run only when it is a link or an ID")
{
    // A bare number takes the kind passed in, while a link brings its own: the artist link stays
    // an artist under song.
    CHECK(run_of("5", id_kind::playlist) == typed_id{id_kind::playlist, "5"});
    CHECK(run_of("5", id_kind::song) == typed_id{id_kind::song, "5"});
    CHECK(run_of("https://music.163.com/#/artist?id=6452", id_kind::song) ==
          typed_id{id_kind::artist, "6452"});
    CHECK_THROWS_WITH_AS(run_of("12ab", id_kind::playlist), "not a link or ID: 12ab", usage_error);
    CHECK_THROWS_AS(run_of("", id_kind::playlist), usage_error);
}

TEST_CASE("the entry is given a bare number of a radio or a user as its link, anything else as "
          "it is")
{
    struct given {
        std::string argument;
        id_kind entry;
        std::string text;
    };
    // A link is put into one form and keeps its own kind: the song link given under radio comes
    // back as a song's, with "#/" added. Spaces around a number are dropped before it goes into a
    // link.
    for (const given &one : {
             given{"5", id_kind::playlist, "5"},
             given{"5", id_kind::song, "5"},
             given{"5", id_kind::radio, "https://music.163.com/#/djradio?id=5"},
             given{" 5 ", id_kind::user, "https://music.163.com/#/user/home?id=5"},
             given{"https://music.163.com/#/program?id=8", id_kind::playlist,
                   "https://music.163.com/#/program?id=8"},
             given{"https://music.163.com/song?id=9", id_kind::radio,
                   "https://music.163.com/#/song?id=9"},
         }) {
        CAPTURE(one.argument);
        CHECK(entry_text(one.argument, one.entry) == one.text);
    }
    CHECK_THROWS_AS(entry_text("12ab", id_kind::radio), usage_error);
}
