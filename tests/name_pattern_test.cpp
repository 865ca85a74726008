#include "downloading/disk/name_pattern.h"

#include "downloading/disk/path_safe_name.h"
#include "downloading/disk/song_file_names.h"
#include "downloading/tags/song_tags.h"
#include "downloading/text/grapheme.h"
#include "downloading/text/utf8.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A playlist's track as the service gives it, every field there.
song_tags full_tags()
{
    song_tags tags;
    tags.title = "晴天/Sunny Day";
    tags.artists = {"周杰伦", "Lara"};
    tags.album = "叶惠美";
    tags.track_number = 3;
    tags.disc = "1/2";
    tags.year = 2003;
    return tags;
}

// The list's name of that track, cut before "/".
const std::string list_name = "晴天";
const std::string song_id = "186016";

std::string named(std::string_view pattern, const song_tags &tags, const std::string &name)
{
    return song_name_by(parse_name_pattern(pattern), name, song_id, tags);
}

std::string repeated(std::string_view unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

struct pattern_case {
    const char *pattern;
    const char *name;
};

} // namespace

TEST_CASE("each field's value")
{
    const std::vector<pattern_case> cases{
        {"{title}", "晴天"},
        {"{full_title}", "晴天_Sunny Day"},
        {"{artists}", "周杰伦, Lara"},
        {"{album}", "叶惠美"},
        {"{track}", "03"},
        {"{disc}", "1"},
        {"{year}", "2003"},
        {"{id}", "186016"},
        {"{artists} - {title}", "周杰伦, Lara - 晴天"},
        {"{track} {title}", "03 晴天"},
        {"{disc}-{track}. {artists} - {title} ({year})", "1-03. 周杰伦, Lara - 晴天 (2003)"},
        {"【{album}】{title}", "【叶惠美】晴天"},
        {"{{{id}}}", "{186016}"},
        {"{title}{title}", "晴天晴天"},
        // The file's ".mp3" once.
        {"{title}.mp3", "晴天"},
        {"{track} {title}.MP3", "03 晴天"},
        {"{title}.mp3.mp3", "晴天.mp3"},
        {"{title} [{album}]", "晴天 [叶惠美]"},
        // The pattern's own text as a name's: what Windows refuses becomes "_".
        {"{artists}: {title}?", "周杰伦, Lara_ 晴天_"},
    };
    for (const pattern_case &c : cases) {
        CAPTURE(c.pattern);
        CHECK(named(c.pattern, full_tags(), list_name) == c.name);
    }

    // Numbers past two digits and a disc without the set's size are as given.
    song_tags tags = full_tags();
    tags.track_number = 112;
    tags.disc = "2";
    CHECK(named("{disc}.{track}", tags, list_name) == "2.112");
}

TEST_CASE("a field the service does not give")
{
    const song_tags none;
    const std::vector<pattern_case> cases{
        {"{artists} - {title}", "晴天"},
        {"{title} - {artists}", "晴天"},
        {"{track}. {artists} - {title}", "晴天"},
        {"{artists} - {album} - {title}", "晴天"},
        // Brackets right around a field go with it.
        {"{title} ({year})", "晴天"},
        {"[{year}] {title}", "晴天"},
        {"{title} [{album}]", "晴天"},
        {"【{album}】{title}", "晴天"},
        {"{artists} （{year}） {title}", "晴天"},
        // Brackets around more than the field stay: they are the pattern's text.
        {"[{year} {title}]", "[晴天]"},
        {"{album}", ""},
        {"<{album}>", "__"},
    };
    for (const pattern_case &c : cases) {
        CAPTURE(c.pattern);
        CHECK(named(c.pattern, none, list_name) == c.name);
    }

    // One field missing among others: the text after the value before it joins the next one.
    song_tags tags = full_tags();
    tags.artists.clear();
    tags.album = "";
    CHECK(named("{track}. {artists} - {title}", tags, list_name) == "03. 晴天");
    CHECK(named("{artists} - {album} - {title}", tags, list_name) == "晴天");
    CHECK(named("{year} - {album} - {title}", tags, list_name) == "2003 - 晴天");
    CHECK(named("{title} - {artists} - {album}", tags, list_name) == "晴天");
    CHECK(named("{track} [{album}] {title} ({year})", tags, list_name) == "03 晴天 (2003)");
    // A name with no value left is claimed as the empty name is today.
    song_file_names names(false);
    CHECK(names.claim(named("{album}", none, list_name)) == "_.mp3");
}

TEST_CASE("values cannot bring folders or characters Windows refuses")
{
    song_tags tags;
    tags.artists = {"AC/DC", "a\\b"};
    tags.album = "What? <Live>: \"1\" | *";
    tags.title = "line\nbreak\ttab\x7f";
    const std::string name = named("{artists} - {album} - {full_title}", tags, "..");
    CHECK(name == "AC_DC, a_b - What_ _Live__ _1_ _ _ - line_break_tab_");
    CHECK(named("{title}", tags, "..") == "..");
    // The whole name's rules come with the claim: its end, the device names.
    CHECK(song_file_name(named("{title}", tags, "..")) == "...mp3");
    CHECK(song_file_name(named("{title}", tags, "con")) == "_con.mp3");
    CHECK(song_file_name(named("{title} ", tags, "a")) == "a .mp3");
    // A byte that is not UTF-8 in a value.
    tags.album = "a\xff"
                 "b";
    CHECK(named("{album}", tags, list_name) == "a_b");
}

TEST_CASE("a long name is cut to 255 bytes before a whole character")
{
    // 12 bytes of artists and joint, 225 of Chinese, then an 18-byte emoji of five code points
    // (man, ZWJ, woman, ZWJ, girl): with ".mp3" the cut falls inside the emoji.
    song_tags tags;
    tags.artists = {"周杰伦"};
    const std::string chinese = repeated("中", 75);
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string name = named("{artists} - {title}", tags, chinese + family);
    REQUIRE(name.size() == 255);

    song_file_names names(false);
    const std::string first = names.claim(name);
    const std::string second = names.claim(name);
    CHECK(first == "周杰伦 - " + chinese + ".mp3");
    CHECK(second == "周杰伦 - " + chinese + " (2).mp3");
    for (const std::string &file : {first, second}) {
        CAPTURE(file);
        CHECK(file.size() <= 255);
        CHECK(is_utf8(file));
    }

    // Flags of two code points each, after four letters: the cut falls inside a flag and goes
    // back to its start.
    const std::string flags = "abcd" + repeated("\U0001F1E8\U0001F1F3", 40); // 8 bytes a flag
    const std::string cut = song_file_name(named("{title}", tags, flags));
    REQUIRE(cut.ends_with(".mp3"));
    const std::string stem = cut.substr(0, cut.size() - 4);
    CHECK(stem.size() == 4 + 30 * 8);
    CHECK(flags.starts_with(stem));
    const std::vector<std::size_t> boundaries = grapheme_boundaries(code_points(flags));
    CHECK(std::ranges::binary_search(boundaries, code_points(stem).size()));
}

TEST_CASE("songs of one name are numbered in order")
{
    song_tags first = full_tags();
    song_tags second = full_tags();
    second.album = "Live";
    song_tags third = full_tags();
    third.artists = {"周杰伦", "LARA"};
    song_file_names names(false);
    const name_pattern pattern = parse_name_pattern("{artists} - {title}");
    CHECK(names.claim(song_name_by(pattern, list_name, "1", first)) == "周杰伦, Lara - 晴天.mp3");
    CHECK(names.claim(song_name_by(pattern, list_name, "2", second)) ==
          "周杰伦, Lara - 晴天 (2).mp3");
    CHECK(names.claim(song_name_by(pattern, list_name, "3", third)) == "周杰伦, LARA - 晴天.mp3");
    // A file of some song already holds a name: the pattern's name goes on to the next copy.
    song_file_names held(false);
    held.mark_taken("周杰伦, Lara - 晴天.mp3");
    CHECK(held.claim(song_name_by(pattern, list_name, "1", first)) ==
          "周杰伦, Lara - 晴天 (2).mp3");
    // Case-blind file systems number names that differ in case alone.
    song_file_names blind(true);
    blind.claim(song_name_by(pattern, list_name, "1", first));
    CHECK(blind.claim(song_name_by(pattern, list_name, "3", third)) ==
          "周杰伦, LARA - 晴天 (2).mp3");
}

TEST_CASE("the default pattern gives the window's names")
{
    const std::vector<std::string> songs{
        "晴天",
        "七里香",
        "晴天",
        "Intro",
        "Intro (2)",
        "Intro",
        "",
        "",
        "a.",
        "a..",
        "...",
        "CON",
        "nul.txt",
        "AC/DC",
        "What? <Live>: \"1\" | *",
        "tab\there",
        "trailing space ",
        " leading space",
        "bad \xff byte",
        "Don't Stop Me Now - Remastered 2011",
        "夜曲 (Live)",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467 family",
        repeated("中", 90),
        repeated("a", 300),
        repeated("\U0001F1E8\U0001F1F3", 40),
    };
    const name_pattern pattern = parse_name_pattern(default_name_pattern);
    song_file_names today(false);
    song_file_names by_pattern(false);
    for (const std::string &song : songs) {
        CAPTURE(song);
        const std::string name = song_name_by(pattern, song, song_id, full_tags());
        CHECK(song_file_name(name) == song_file_name(song));
        CHECK(song_file_name(name, 3) == song_file_name(song, 3));
        CHECK(by_pattern.claim(name) == today.claim(song));
    }
}

TEST_CASE("refused patterns")
{
    const std::string fields =
        "the fields are {title}, {full_title}, {artists}, {album}, {track}, {disc}, {year}, {id}";
    const std::string unclosed =
        R"(a "{" without its "}" in the name pattern; "{{" stands for a brace)";
    const std::string unopened =
        R"(a "}" without its "{" in the name pattern; "}}" stands for a brace)";
    const std::string slash = R"(the name pattern holds "/": names cannot choose folders)";
    const std::string no_field =
        "the name pattern has no field, so every song would get one name; " + fields;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"{artist} - {title}", "unknown field {artist} in the name pattern; " + fields},
        {"{}", "unknown field {} in the name pattern; " + fields},
        {"{Title}", "unknown field {Title} in the name pattern; " + fields},
        {"{title", unclosed},
        {"{artists - {title}", unclosed},
        {"{title}}", unopened},
        {"{album}/{title}", slash},
        {"../{title}", slash},
        {R"({album}\{title})", R"(the name pattern holds "\": names cannot choose folders)"},
        {"\xff{title}", "the name pattern is not UTF-8 text"},
        {"", no_field},
        {"song {{title}}", no_field},
    };
    for (const auto &refused : cases) {
        CAPTURE(refused.first);
        CHECK_THROWS_WITH_AS(parse_name_pattern(refused.first), refused.second.c_str(),
                             name_pattern_error);
    }
}
