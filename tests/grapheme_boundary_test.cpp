// The engine's grapheme boundaries against Qt's QTextBoundaryFinder, over the kinds of
// characters names are made of. Linux only: the Windows program has no Qt to compare with.

#include "downloading/disk/path_safe_name.h"
#include "downloading/text/grapheme.h"
#include "downloading/text/utf16.h"
#include "downloading/text/utf8.h"

#include <doctest/doctest.h>

#include <QString>
#include <QTextBoundaryFinder>

#include <string>
#include <vector>

namespace {

struct named_text {
    const char *what;
    std::string text;
};

const std::vector<named_text> &names()
{
    static const std::vector<named_text> texts{
        {"combining acute", "Ame\u0301lie"},
        {"stacked marks", "a\u0300\u0301\u0302b\u0351\u036b\u0343c"},
        {"vietnamese, decomposed", "Tie\u0302\u0301ng Vie\u0323\u0302t"},
        {"hebrew points", "שָׁלוֹם"},
        {"arabic vowel marks", "مُحَمَّد"},
        {"devanagari signs", "नमस्ते संगीत"},
        {"thai vowels and tones", "กำลังใจ เพลง"},
        {"lao vowels", "ນຳ ເພງ"},
        {"conjuncts of the scripts with a joining virama", "স্ত্রী ક્ષ ଷ୍ଟ శ్రీ ന്ത"},
        {"conjunct with a ZWJ after the virama", "क्\u200dष"},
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
            for (std::size_t at = 0; at <= points.size(); ++at) {
                graphemes.setPosition(offsets[at]);
                CAPTURE(at);
                CAPTURE(static_cast<unsigned>(at > 0 ? points[at - 1] : 0));
                CAPTURE(static_cast<unsigned>(at < points.size() ? points[at] : 0));
                CHECK(is_grapheme_boundary(points, at) == graphemes.isAtBoundary());
            }
        }
    }
}

// A long name is cut where Qt too sees a boundary, whichever character the limit falls in.
TEST_CASE("long names are cut on Qt's boundaries")
{
    for (const named_text &name : names()) {
        SUBCASE(name.what)
        {
            for (std::size_t lead = 0; lead < 4; ++lead) {
                std::string long_name(lead, 'x');
                while (long_name.size() < 300)
                    long_name += name.text;
                // A trailing space of the cut becomes "_", of the same length.
                const std::string folder = path_safe_name(long_name);
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, qt_text(long_name));
                graphemes.setPosition(static_cast<int>(utf16_of(folder).size()));
                CAPTURE(lead);
                CAPTURE(folder);
                CHECK(graphemes.isAtBoundary());
            }
        }
    }
}
