/*
 * Checks the names that path_safe_name gives folders and song_file_name gives songs. Tables pair
 * an input with its exact result, or with the length a cut must leave, and check_component then
 * tests the rules that hold for every input. Results wrapped in for_windows also gather in one
 * static list shared by the test cases. When MELVORAN_WINDOWS_NAMES is defined, the last case
 * writes that list to a file, so it has to run after the others.
 */
#include "downloading/disk/path_safe_name.h"

#include "downloading/text/ascii_case.h"
#include "downloading/text/utf16.h"
#include "downloading/text/utf8.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every result of the cases below, for a program under Wine to create on a Windows file system.
std::vector<std::string> &windows_names()
{
    // Created on the first call and kept until the program ends, so names added in one test case
    // are still there in a later one.
    static std::vector<std::string> names;
    return names;
}

// Records the name and hands it back unchanged, so a call can be wrapped where it stands. It
// records before any check runs, so a result that fails its checks is in the list too.
std::string for_windows(const std::string &name)
{
    windows_names().push_back(name);
    return name;
}

// What every result must be, whatever the input: one component Windows and Linux both accept.
void check_component(const std::string &component)
{
    CAPTURE(component);
    CHECK(!component.empty());
    CHECK(component != ".");
    CHECK(component != "..");
    CHECK(is_utf8(component));
    // Bytes are the tighter limit: a character of three bytes is one UTF-16 unit and one of four
    // bytes is two, so 85 times "歌" is 255 bytes but only 85 units.
    CHECK(component.size() <= 255);
    CHECK(utf16_of(component).size() <= 255);
    CHECK(!component.ends_with('.'));
    CHECK(!component.ends_with(' '));
    for (const char32_t c : code_points(component)) {
        CAPTURE(static_cast<unsigned>(c));
        CHECK(std::u32string_view(U"/\\<>:\"|?*").find(c) == std::u32string_view::npos);
        CHECK(c >= 0x20);
        CHECK(c != 0x7f);
    }
    // Only the part before the first dot decides whether a name is reserved; without a dot, substr
    // takes the whole name. "_aux .txt" gives "_AUX", which passes, where "aux .txt" would give
    // "AUX".
    const std::string base = ascii_upper(trimmed(component.substr(0, component.find('.'))));
    // A sample of the reserved names; others, such as COM7 and CONIN$, are held by the exact
    // results in the tables.
    for (const char *reserved : {"CON", "PRN", "AUX", "NUL", "COM1", "LPT1", "COM0", "LPT9"})
        CHECK(base != reserved);
}

std::string repeated(std::string_view unit, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

struct folder_case {
    const char *what;
    std::string name;
    std::string expected;
};

struct song_case {
    const char *what;
    std::string name;
    int copy; // 2 for the second song of that name
    std::string expected;
};

struct long_case {
    const char *what;
    std::string name;
    std::size_t folder_length; // UTF-16 units kept
    std::size_t song_stem_length;
};

} // namespace

// A refused character becomes one "_", and so does each trailing dot or space: "name. ." gives
// "name___". A reserved name gets "_" in front, but "con." needs none once it is "con_". Literals
// are split after some hex escapes because the escape would otherwise take in a following "b", "d"
// or "e" as another digit.
TEST_CASE("folder names")
{
    // Bytes that are not UTF-8 (an encoded surrogate, a cut sequence, an overlong form, beyond
    // U+10FFFF) each become "_": none may turn into a separator or a character of its own.
    const std::vector<folder_case> cases{
        {"chinese kept", "周杰伦", "周杰伦"},
        {"empty", "", "_"},
        {"dot", ".", "_"},
        {"dot dot", "..", "__"},
        {"traversal", "../../etc", ".._.._etc"},
        {"absolute", "/etc/passwd", "_etc_passwd"},
        {"backslash", "..\\windows", ".._windows"},
        {"windows refused", "a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h"},
        {"controls",
         "a\tb\nc\x01"
         "d\x7f",
         "a_b_c_d_"},
        {"trailing dot and space", "name. .", "name___"},
        {"inner dots kept", "a.b c", "a.b c"},
        {"reserved", "CON", "_CON"},
        {"reserved any case", "nUl", "_nUl"},
        {"reserved with extension", "nul.txt", "_nul.txt"},
        {"reserved space before dot", "aux .txt", "_aux .txt"},
        {"reserved port", "com7", "_com7"},
        {"reserved printer", "LPT0.tar.gz", "_LPT0.tar.gz"},
        {"superscript port", "COM\u00b9", "_COM\u00b9"},
        {"not reserved longer", "CONSOLE", "CONSOLE"},
        {"not reserved two digits", "COM10", "COM10"},
        {"carriage return, unit separator", "a\rb\x1f", "a_b_"},
        {"only spaces", "   ", "___"},
        {"only dots", "...", "___"},
        {"stream of a file", "x::$DATA", "x__$DATA"},
        {"console input", "CONIN$", "_CONIN$"},
        {"console output with extension", "conout$.log", "_conout$.log"},
        {"reserved with trailing dot", "con.", "con_"},
        {"reserved with trailing space", "PRN ", "PRN_"},
        {"encoded surrogate",
         "a\xed\xa0\x80"
         "b",
         "a___b"},
        {"encoded low surrogate",
         "a\xed\xb0\x80"
         "b",
         "a___b"},
        {"encoded surrogates reversed", "\xed\xb0\x80\xed\xa0\x80", "______"},
        {"encoded surrogate at the end", "ab\xed\xa0\x80", "ab___"},
        {"surrogate pair encoded apart", "\xed\xa0\xbd\xed\xb5\x80", "______"},
        {"cut sequence", "a\xe6\xad", "a__"},
        {"cut sequence before a letter",
         "\xe6\xad"
         "b",
         "__b"},
        {"overlong slash",
         "..\xc0\xaf"
         "etc",
         "..__etc"},
        {"overlong dot", "\xc0\xae", "__"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "____"},
        {"bytes never in UTF-8", "\xff\xfe", "__"},
        {"lone continuation byte", "a\x80", "a_"},
        {"emoji kept", "🎵歌", "🎵歌"},
    };
    // doctest runs the test case again for each subcase and tells them apart by name, so every row
    // needs a "what" of its own.
    for (const folder_case &c : cases) {
        SUBCASE(c.what)
        {
            const std::string safe = for_windows(path_safe_name(c.name));
            CHECK(safe == c.expected);
            check_component(safe);
            // Cleaning a clean name must change nothing: "_CON" may not gain a second underscore.
            CHECK(path_safe_name(safe) == safe);
        }
    }
}

// The extension follows the name, so a dot or space at its end stays: "song." gives "song..mp3". A
// reserved name still needs its underscore, as in "_nul.mp3", unless a copy number already sets it
// apart, as in "CON (3).mp3".
TEST_CASE("song file names")
{
    const std::vector<song_case> cases{
        {"empty, never hidden", "", 1, "_.mp3"},
        {"chinese", "晴天", 1, "晴天.mp3"},
        {"slash", "AC/DC", 1, "AC_DC.mp3"},
        {"traversal", "../x", 1, ".._x.mp3"},
        {"dot dot", "..", 1, "...mp3"},
        {"trailing dot kept inside", "song.", 1, "song..mp3"},
        {"reserved", "nul", 1, "_nul.mp3"},
        {"reserved with extension", "Con.x", 1, "_Con.x.mp3"},
        {"reserved, space before the extension", "CON ", 1, "_CON .mp3"},
        {"superscript printer", "LPT\u00b3", 1, "_LPT\u00b3.mp3"},
        {"windows refused", "a<b>c:d\"e|f?g*h", 1, "a_b_c_d_e_f_g_h.mp3"},
        {"encoded surrogate", "\xed\xa0\x80", 1, "___.mp3"},
        {"overlong slash",
         "AC\xc0\xaf"
         "DC",
         1, "AC__DC.mp3"},
        {"leading spaces kept", "  x", 1, "  x.mp3"},
        {"emoji", "🎵", 1, "🎵.mp3"},
        {"second copy", "晴天", 2, "晴天 (2).mp3"},
        {"empty, second copy", "", 2, "_ (2).mp3"},
        {"reserved name, numbered", "CON", 3, "CON (3).mp3"},
        {"trailing dot, numbered", "a.", 10, "a. (10).mp3"},
    };
    for (const song_case &c : cases) {
        SUBCASE(c.what)
        {
            const std::string safe = for_windows(song_file_name(c.name, c.copy));
            CHECK(safe == c.expected);
            check_component(safe);
        }
    }
}

// Long names are cut at a character boundary, keep their beginning and the extension.
TEST_CASE("long names")
{
    // Three emoji of 4 bytes and two joiners of 3 make 18 bytes, or 8 UTF-16 units.
    const std::string family = "👨\u200d👩\u200d👧";
    // A folder has 255 bytes and a song's stem 251, as ".mp3" takes 4. For "歌" that is 85 and 83
    // characters; for families, 14 (252 bytes) and 13 (234 bytes). The last row has no grapheme
    // boundary to go back to, so it is cut between code points: "e" and 127 accents of 2 bytes
    // fill 255.
    const std::vector<long_case> cases{
        {"ascii", repeated("a", 1000), 255, 251},
        {"chinese, 3 bytes each", repeated("歌", 1000), 85, 83},
        {"emoji, 4 bytes and 2 units", "a" + repeated("😀", 200), 1 + 2 * 63, 1 + 2 * 62},
        {"family emoji, one grapheme of 18 bytes", repeated(family, 50), std::size_t{8} * 14,
         std::size_t{8} * 13},
        {"one grapheme longer than the limit", "e" + repeated("\u0301", 400), 128, 126},
    };
    for (const long_case &c : cases) {
        SUBCASE(c.what)
        {
            const std::string folder = for_windows(path_safe_name(c.name));
            check_component(folder);
            CHECK(utf16_of(folder).size() == c.folder_length);
            CHECK(c.name.starts_with(folder));
            CHECK(path_safe_name(folder) == folder);

            const std::string song = for_windows(song_file_name(c.name));
            check_component(song);
            // Stops here on failure, so the subtraction below can't wrap round on a name that is
            // too short.
            REQUIRE(song.ends_with(".mp3"));
            const std::string song_stem = song.substr(0, song.size() - 4);
            CHECK(utf16_of(song_stem).size() == c.song_stem_length);
            CHECK(c.name.starts_with(song_stem));

            // A numbered copy is cut further to make room for its number.
            const std::string copy = for_windows(song_file_name(c.name, 12));
            check_component(copy);
            REQUIRE(copy.ends_with(" (12).mp3"));
            // " (12).mp3" is 9 bytes long.
            CHECK(c.name.starts_with(copy.substr(0, copy.size() - 9)));
        }
    }
}

// A cut that falls inside a family's ZWJ sequence goes back to the family before it.
TEST_CASE("cut ends on a grapheme boundary")
{
    const std::string family = "👨\u200d👩\u200d👧";
    CHECK(path_safe_name(repeated(family, 50)) == repeated(family, 14));
    CHECK(path_safe_name("x" + repeated(family, 50)) == "x" + repeated(family, 14));
    // After 13 families 17 bytes are left, room for part of the next one but not for its 18 bytes,
    // so the whole family goes.
    CHECK(song_file_name(repeated(family, 50)) == repeated(family, 13) + ".mp3");
}

TEST_CASE("reserved name at the limit")
{
    // The input is exactly 255 bytes, so the added "_" pushes one "a" off the end: the prefix must
    // be counted before the cut.
    const std::string folder = for_windows(path_safe_name("CON." + repeated("a", 251)));
    check_component(folder);
    CHECK(folder.starts_with("_CON.aaa"));
    CHECK(folder.size() == 255);
    CHECK(path_safe_name(folder) == folder);
}

#if defined(MELVORAN_WINDOWS_NAMES)
// Last in this file, so it runs after the cases above: their results in the form
// tests/windows/windows_names_test.cpp reads, UTF-16LE with a byte order mark, each name ended
// by CRLF.
TEST_CASE("results written for the Windows file system")
{
    // Fails when this case runs alone, instead of leaving a file without names.
    REQUIRE(!windows_names().empty());
    std::u16string text = u"\ufeff";
    for (const std::string &name : windows_names())
        text += utf16_of(name) + u"\r\n";
    std::string bytes;
    // The low byte goes first: 晴, U+6674, is written as 74 66. Surrogates need no special care,
    // being units like the others.
    for (const char16_t unit : text)
        bytes.append({static_cast<char>(unit & 0xff), static_cast<char>(unit >> 8)});
    // Binary mode keeps each 0x0a byte as it is, and trunc drops the names of an earlier run.
    std::ofstream file(MELVORAN_WINDOWS_NAMES, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in good() below.
    file.close();
    CHECK_MESSAGE(file.good(), "cannot write " MELVORAN_WINDOWS_NAMES);
}
#endif
