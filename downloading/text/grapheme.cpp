#include "downloading/text/grapheme.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using range = std::pair<char32_t, char32_t>;

// Grapheme_Extend and SpacingMark of the scripts in use, ZWNJ and ZWJ, variation selectors,
// emoji modifiers and tags: a cut before any of them would split a character.
constexpr std::array extending{
    range{0x0300, 0x036f}, range{0x0483, 0x0489}, range{0x0591, 0x05bd}, range{0x05bf, 0x05bf},
    range{0x05c1, 0x05c2}, range{0x05c4, 0x05c5}, range{0x05c7, 0x05c7}, range{0x0610, 0x061a},
    range{0x064b, 0x065f}, range{0x0670, 0x0670}, range{0x06d6, 0x06dc}, range{0x06df, 0x06e4},
    range{0x06e7, 0x06e8}, range{0x06ea, 0x06ed}, range{0x0711, 0x0711}, range{0x0730, 0x074a},
    range{0x07a6, 0x07b0}, range{0x07eb, 0x07f3}, range{0x0816, 0x082d}, range{0x0859, 0x085b},
    range{0x08d3, 0x0903}, range{0x093a, 0x094f}, range{0x0951, 0x0957}, range{0x0962, 0x0963},
    range{0x0981, 0x0983}, range{0x09bc, 0x09d7}, range{0x09e2, 0x09e3}, range{0x0a01, 0x0a03},
    range{0x0a3c, 0x0a51}, range{0x0a70, 0x0a71}, range{0x0a75, 0x0a75}, range{0x0a81, 0x0a83},
    range{0x0abc, 0x0acd}, range{0x0ae2, 0x0ae3}, range{0x0b01, 0x0b03}, range{0x0b3c, 0x0b57},
    range{0x0b82, 0x0b82}, range{0x0bbe, 0x0bd7}, range{0x0c00, 0x0c04}, range{0x0c3e, 0x0c56},
    range{0x0c81, 0x0c83}, range{0x0cbc, 0x0cd6}, range{0x0d00, 0x0d03}, range{0x0d3b, 0x0d3c},
    range{0x0d3e, 0x0d57}, range{0x0d81, 0x0d83}, range{0x0dca, 0x0ddf}, range{0x0e31, 0x0e31},
    range{0x0e34, 0x0e3a}, range{0x0e47, 0x0e4e}, range{0x0eb1, 0x0eb1}, range{0x0eb4, 0x0ebc},
    range{0x0ec8, 0x0ecd}, range{0x0f18, 0x0f19}, range{0x0f35, 0x0f39}, range{0x0f3e, 0x0f3f},
    range{0x0f71, 0x0f84}, range{0x0f86, 0x0f87}, range{0x0f8d, 0x0fbc}, range{0x102b, 0x103e},
    range{0x1056, 0x1059}, range{0x17b4, 0x17d3}, range{0x180b, 0x180d}, range{0x1ab0, 0x1aff},
    range{0x1b00, 0x1b04}, range{0x1b34, 0x1b44}, range{0x1dc0, 0x1dff}, range{0x200c, 0x200d},
    range{0x20d0, 0x20ff}, range{0x2cef, 0x2cf1}, range{0x2de0, 0x2dff}, range{0x302a, 0x302f},
    range{0x3099, 0x309a}, range{0xa66f, 0xa672}, range{0xa674, 0xa67d}, range{0xa69e, 0xa69f},
    range{0xa8e0, 0xa8f1}, range{0xfe00, 0xfe0f}, range{0xfe20, 0xfe2f}, range{0xff9e, 0xff9f},
    range{0x1f3fb, 0x1f3ff}, range{0xe0020, 0xe007f}, range{0xe0100, 0xe01ef},
};

bool extends(char32_t point)
{
    const auto after = std::upper_bound(extending.begin(), extending.end(), point,
                                        [](char32_t p, const range &r) { return p < r.first; });
    return after != extending.begin() && point <= std::prev(after)->second;
}

constexpr char32_t zero_width_joiner = 0x200d;

bool is_regional_indicator(char32_t point)
{
    return point >= 0x1f1e6 && point <= 0x1f1ff;
}

enum class jamo { none, leading, vowel, trailing, syllable_lv, syllable_lvt };

jamo jamo_of(char32_t point)
{
    if ((point >= 0x1100 && point <= 0x115f) || (point >= 0xa960 && point <= 0xa97c))
        return jamo::leading;
    if ((point >= 0x1160 && point <= 0x11a7) || (point >= 0xd7b0 && point <= 0xd7c6))
        return jamo::vowel;
    if ((point >= 0x11a8 && point <= 0x11ff) || (point >= 0xd7cb && point <= 0xd7fb))
        return jamo::trailing;
    if (point >= 0xac00 && point <= 0xd7a3)
        return (point - 0xac00) % 28 == 0 ? jamo::syllable_lv : jamo::syllable_lvt;
    return jamo::none;
}

bool joins_hangul(char32_t before, char32_t after)
{
    const jamo b = jamo_of(before);
    const jamo a = jamo_of(after);
    switch (b) {
    case jamo::leading:
        return a != jamo::none && a != jamo::trailing;
    case jamo::vowel:
    case jamo::syllable_lv:
        return a == jamo::vowel || a == jamo::trailing;
    case jamo::trailing:
    case jamo::syllable_lvt:
        return a == jamo::trailing;
    case jamo::none:
        return false;
    }
    return false;
}

} // namespace

bool is_grapheme_boundary(const std::vector<char32_t> &points, std::size_t at)
{
    if (at == 0 || at >= points.size())
        return true;
    const char32_t before = points[at - 1];
    const char32_t after = points[at];
    if (extends(after) || before == zero_width_joiner || joins_hangul(before, after))
        return false;
    if (is_regional_indicator(before) && is_regional_indicator(after)) {
        // Indicators pair up from the first of a run: a cut after an odd count splits a flag.
        std::size_t run = 0;
        for (std::size_t i = at; i > 0 && is_regional_indicator(points[i - 1]); --i)
            ++run;
        return run % 2 == 0;
    }
    return true;
}
