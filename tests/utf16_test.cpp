/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, and on Windows those to and
 * from wide strings. Each direction has its own table, because replacing invalid input loses it
 * and such rows cannot be run backwards.
 */
#include "downloading/text/utf16.h"

#include "tests/support/doctest_values.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

struct conversion_case {
    const char *what;
    std::string utf8;
    std::u16string utf16;
};

// Widens the code units to plain numbers, so that a failed comparison shows values instead of
// characters that may not print.
std::vector<unsigned> units(const std::u16string &text)
{
    return {text.begin(), text.end()};
}

} // namespace

// Both ways for whole text; each invalid byte becomes one U+FFFD.
TEST_CASE("UTF-8 to UTF-16")
{
    const std::vector<conversion_case> cases{
        {"empty", "", u""},
        {"ascii and chinese", "a歌", u"a\u6b4c"},
        {"last unit before the surrogates", "\xed\x9f\xbf", u"\ud7ff"},
        {"first beyond them", "\xee\x80\x80", u"\ue000"},
        {"emoji as a surrogate pair", "🎵", {0xd83c, 0xdfb5}},
        {"first and last pair",
         "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
         {0xd800, 0xdc00, 0xdbff, 0xdfff}},
        {"encoded surrogate", "a\xed\xa0\x80", u"a\ufffd\ufffd\ufffd"},
        {"cut sequence", "\xf0\x9f\x8e", u"\ufffd\ufffd\ufffd"},
        {"overlong", "\xc0\xaf", u"\ufffd\ufffd"},
    };
    for (const conversion_case &c : cases) {
        SUBCASE(c.what)
        {
            CHECK(units(utf16_of(c.utf8)) == units(c.utf16));
        }
    }
}

TEST_CASE("UTF-16 to UTF-8")
{
    // A replaced high surrogate must not consume the unit after it: in 0xd800, 0xd800, 0xdc00 the
    // second still pairs with the third, giving U+10000. The literal before "a" is split because a
    // hex escape would take that letter as another digit.
    const std::vector<conversion_case> cases{
        {"empty", "", u""},
        {"ascii and chinese", "a歌", u"a\u6b4c"},
        {"surrogate pair", "🎵", {0xd83c, 0xdfb5}},
        {"first and last pair",
         "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
         {0xd800, 0xdc00, 0xdbff, 0xdfff}},
        {"unpaired high surrogate",
         "\xef\xbf\xbd"
         "a",
         {0xd800, u'a'}},
        {"unpaired low surrogate", "a\xef\xbf\xbd", {u'a', 0xdc00}},
        {"pair reversed", "\xef\xbf\xbd\xef\xbf\xbd", {0xdc00, 0xd800}},
        {"high surrogate at the end", "ab\xef\xbf\xbd", {u'a', u'b', 0xdbff}},
        {"two high surrogates, then a low one",
         "\xef\xbf\xbd\xf0\x90\x80\x80",
         {0xd800, 0xd800, 0xdc00}},
    };
    for (const conversion_case &c : cases) {
        SUBCASE(c.what)
        {
            CHECK(utf8_of_utf16(c.utf16) == c.utf8);
        }
    }
}

#if defined(_WIN32)
TEST_CASE("wide text of Windows' calls")
{
    CHECK(wide_of("a🎵") == std::wstring{L'a', wchar_t(0xd83c), wchar_t(0xdfb5)});
    CHECK(utf8_of_wide(std::wstring{wchar_t(0xd800), L'a'}) == "\xef\xbf\xbd"
                                                               "a");
}
#endif
