/*
 * Checks decoding of UTF-8 into code points, the validity test, encoding back, and trimming of
 * white space. One decoding table drives the first three: a row whose expected points hold no
 * replacement character must count as valid and survive the round trip, and other rows must count
 * as invalid.
 */
#include "downloading/text/utf8.h"

#include "tests/support/doctest_values.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct decoding_case {
    const char *what;
    std::string text;
    std::vector<char32_t> points; // U+FFFD for each byte that starts no sequence
};

struct trimming_case {
    const char *what;
    std::string text;
    std::string trimmed;
};

} // namespace

TEST_CASE("code points of valid and invalid sequences")
{
    // Invalid input gives one replacement per byte, and decoding resumes at the very next byte, so
    // the "b" after a cut sequence is kept. The overlong rows spell values that fit fewer bytes:
    // \xc0\xaf would be 0x2f, the slash. \xf4\x90\x80\x80 would be 0x110000, one past the last
    // code point.
    const std::vector<decoding_case> cases{
        {"empty", "", {}},
        {"ascii", "a/b", {U'a', U'/', U'b'}},
        {"each length at its edges",
         "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf",
         {0x7f, 0x80, 0x7ff, 0x800, 0xffff}},
        {"four bytes at the edges", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", {0x10000, 0x10ffff}},
        {"chinese and an emoji", "歌🎵", {0x6b4c, 0x1f3b5}},
        {"encoded surrogate", "a\xed\xa0\x80", {U'a', 0xfffd, 0xfffd, 0xfffd}},
        {"last code point before the surrogates", "\xed\x9f\xbf", {0xd7ff}},
        {"surrogate pair encoded apart",
         "\xed\xa0\xbd\xed\xb5\x80",
         {0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd}},
        {"overlong slash", "\xc0\xaf", {0xfffd, 0xfffd}},
        {"overlong three bytes", "\xe0\x80\xaf", {0xfffd, 0xfffd, 0xfffd}},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", {0xfffd, 0xfffd, 0xfffd, 0xfffd}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", {0xfffd, 0xfffd, 0xfffd, 0xfffd}},
        {"cut at the end", "a\xe6\xad", {U'a', 0xfffd, 0xfffd}},
        {"cut by an ascii byte",
         "\xe6\xad"
         "b",
         {0xfffd, 0xfffd, U'b'}},
        {"lone continuation byte",
         "\x80"
         "a",
         {0xfffd, U'a'}},
        {"bytes never in UTF-8",
         "\xfe\xff\xf8\x88\x80\x80\x80",
         {0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd, 0xfffd}},
    };
    for (const decoding_case &c : cases) {
        SUBCASE(c.what)
        {
            const std::vector<char32_t> points = code_points(c.text);
            CHECK(std::vector<unsigned>(points.begin(), points.end()) ==
                  std::vector<unsigned>(c.points.begin(), c.points.end()));
            // Validity is derived from the expected points, so a row with a properly encoded
            // U+FFFD (\xef\xbf\xbd) would be taken for invalid and does not fit this table.
            const bool valid =
                std::find(c.points.begin(), c.points.end(), 0xfffd) == c.points.end();
            CHECK(is_utf8(c.text) == valid);
            if (valid)
                CHECK(utf8_of(points) == c.text);
        }
    }
    // The engine's names take "_" for such bytes.
    const std::vector<char32_t> substituted = code_points("a\xff\xed\xa0\x80", U'_');
    // Stands outside the subcases, so it runs on every pass of the test case. \xff and the three
    // bytes of the encoded surrogate give four substitutes after the "a".
    CHECK(std::vector<unsigned>(substituted.begin(), substituted.end()) ==
          std::vector<unsigned>{U'a', U'_', U'_', U'_', U'_'});
}

TEST_CASE("trimming of Unicode white space")
{
    const std::vector<trimming_case> cases{
        {"nothing to trim", "晴天 七里香", "晴天 七里香"},
        {"empty", "", ""},
        {"ascii spaces and controls", " \t\r\n186016 \v\f", "186016"},
        {"ideographic space", "\u3000186016\u3000", "186016"},
        {"only white space", " \u3000\u00a0 ", ""},
        {"no-break, em and line separator", "\u00a0\u2003a b\u2028\u205f", "a b"},
        {"next line and narrow no-break", "\u0085a\u202f", "a"},
        {"inner white space kept", "\u3000a\u3000b\u3000", "a\u3000b"},
        {"zero width space is no white space", "\u200ba\u200b", "\u200ba\u200b"},
        {"byte order mark is no white space", "\ufeffa", "\ufeffa"},
    };
    for (const trimming_case &c : cases) {
        SUBCASE(c.what)
        {
            CHECK(trimmed(c.text) == c.trimmed);
        }
    }
}
