// The engine's grapheme boundaries against Qt's QTextBoundaryFinder, over the kinds of
// characters names are made of. Linux only: the Windows program has no Qt to compare with.

#include "downloading/disk/path_safe_name.h"
#include "downloading/text/grapheme.h"
#include "downloading/text/utf16.h"
#include "downloading/text/utf8.h"

#include <doctest/doctest.h>

#include <QString>
#include <QTextBoundaryFinder>

#include <utf8proc.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Qt 6.4 keeps a consonant, a virama (with or without a ZWJ after it) and the next consonant in
// one cluster, as Unicode's rules do from 15.1 on (GB9c). utf8proc 2.8 follows Unicode 15.0, which
// has no such rule and puts a boundary after the virama; utf8proc 2.9 follows 15.1.
constexpr bool cuts_conjuncts = UTF8PROC_VERSION_MAJOR == 2 && UTF8PROC_VERSION_MINOR < 9;

struct named_text {
    const char *what;
    std::string text;
    // The code point positions of such cuts, the only places where the two may differ.
    std::vector<std::size_t> conjunct_cuts = {};
};

bool is_conjunct_cut(const named_text &name, std::size_t at)
{
    return cuts_conjuncts && std::ranges::find(name.conjunct_cuts, at) != name.conjunct_cuts.end();
}

const std::vector<named_text> &names()
{
    static const std::vector<named_text> texts{
        {"combining acute", "Ame\u0301lie"},
        {"stacked marks", "a\u0300\u0301\u0302b\u0351\u036b\u0343c"},
        {"vietnamese, decomposed", "Tie\u0302\u0301ng Vie\u0323\u0302t"},
        {"hebrew points", "שָׁלוֹם"},
        {"arabic vowel marks", "مُحَمَّد"},
        {"devanagari signs", "नमस्ते संगीत", {4}},
        {"thai vowels and tones", "กำลังใจ เพลง"},
        {"lao vowels", "ນຳ ເພງ"},
        {"conjuncts of the scripts with a joining virama",
         "স্ত্রী ક્ષ ଷ୍ଟ శ్రీ ന്ത",
         {2, 4, 9, 13, 17, 22}},
        {"conjunct with a ZWJ after the virama", "क्\u200dष", {3}},
        {"virama before a vowel letter", "क्अ"},
        {"sinhala virama, no conjunct", "ක්ක"},
        {"family, ZWJ", "👨\u200d👩\u200d👧\u200d👦x"},
        {"kiss, ZWJ and variation selector", "👩\u200d❤\ufe0f\u200d💋\u200d👨"},
        {"rainbow flag", "🏳\ufe0f\u200d🌈"},
        {"technologist with skin tone", "🧑🏽\u200d💻"},
        {"skin tones", "👍🏽👋🏻👋🏿"},
        {"people holding hands", "🧑🏾\u200d🤝\u200d🧑🏼"},
        {"flags", "🇨🇳🇯🇵"},
        {"flags, odd indicator", "🇨🇳🇯"},
        {"flags among letters", "a🇨🇳b🇺🇸🇬🇧c"},
        {"tag sequence flag", "🏴\U000e0067\U000e0062\U000e0065\U000e006e\U000e0067\U000e007f!"},
        {"keycaps", "1\ufe0f\u20e3#\u20e3"},
        {"hangul syllables", "한국어 노래"},
        {"hangul jamo, L V T", "\u1112\u1161\u11ab\u1100\u116e\u11a8"},
        {"hangul jamo after syllables", "\u1100\uac00\u11a8\uac01\u11a8\u1100\u1100\u1161"},
        {"hangul jamo, extended", "\ua960\ud7b0\ud7cb\u1160\u11a7"},
        {"CJK with ideographic variation selectors", "葛\U000e0100城邊\U000e0101"},
        {"CJK with standard variation selectors", "〇\ufe00❤\ufe0f"},
        {"kana with combining voiced marks", "か\u3099ハ\u309a"},
        {"halfwidth kana voiced marks", "ｶﾞﾊﾟ"},
        {"spacing voiced mark stands alone", "か゛は゜"},
        {"ZWNJ", "a\u200cb"},
        {"ZWJ after an emoji, then a letter", "👨\u200db"},
        {"ZWJ between letters", "a\u200db"},
        {"ZWJ between ideographs", "中\u200d文"},
    };
    return texts;
}

// QTextBoundaryFinder counts UTF-16 units; the engine counts code points.
std::vector<int> utf16_offsets(const std::vector<char32_t> &points)
{
    std::vector<int> offsets{0};
    for (const char32_t point : points)
        offsets.push_back(offsets.back() + static_cast<int>(utf16_units(point)));
    return offsets;
}

QString qt_text(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

TEST_CASE("every boundary as Qt finds it")
{
    for (const named_text &name : names()) {
        SUBCASE(name.what)
        {
            const std::vector<char32_t> points = code_points(name.text);
            const std::vector<int> offsets = utf16_offsets(points);
            const QString text = qt_text(name.text);
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
            const std::vector<std::size_t> boundaries = grapheme_boundaries(points);
            for (std::size_t at = 0; at <= points.size(); ++at) {
                graphemes.setPosition(offsets[at]);
                CAPTURE(at);
                CAPTURE(static_cast<unsigned>(at > 0 ? points[at - 1] : 0));
                CAPTURE(static_cast<unsigned>(at < points.size() ? points[at] : 0));
                CHECK(std::ranges::binary_search(boundaries, at) ==
                      (graphemes.isAtBoundary() != is_conjunct_cut(name, at)));
            }
        }
    }
}

// A long name is cut where Qt too sees a boundary, whichever character the limit falls in, or at
// one of the listed cuts of a conjunct.
TEST_CASE("long names are cut on Qt's boundaries")
{
    for (const named_text &name : names()) {
        SUBCASE(name.what)
        {
            const std::size_t length = code_points(name.text).size();
            for (std::size_t lead = 0; lead < 4; ++lead) {
                std::string long_name(lead, 'x');
                while (long_name.size() < 300)
                    long_name += name.text;
                // A trailing space of the cut becomes "_", of the same length.
                const std::string folder = path_safe_name(long_name);
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, qt_text(long_name));
                graphemes.setPosition(static_cast<int>(utf16_of(folder).size()));
                const std::size_t cut = code_points(folder).size();
                CAPTURE(lead);
                CAPTURE(folder);
                CHECK(graphemes.isAtBoundary() !=
                      (cut >= lead && is_conjunct_cut(name, (cut - lead) % length)));
            }
        }
    }
}
