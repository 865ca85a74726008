#include "downloading/disk/path_safe_name.h"

#include "downloading/text/grapheme.h"
#include "downloading/text/utf8.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

using points = std::vector<char32_t>;

constexpr std::size_t max_utf8_bytes = 255;
constexpr std::size_t max_utf16_units = 255;
constexpr char32_t substitute = U'_';

bool forbidden(char32_t c)
{
    switch (c) {
    case U'/':
    case U'\\':
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'|':
    case U'?':
    case U'*':
        return true;
    default:
        return c < 0x20 || c == 0x7f;
    }
}

// Separators, characters Windows refuses and bytes that are not UTF-8 each become the
// substitute.
points replace_forbidden(const std::string &name)
{
    points out = code_points(name, substitute);
    std::replace_if(out.begin(), out.end(), forbidden, substitute);
    return out;
}

struct size {
    std::size_t utf8 = 0;
    std::size_t utf16 = 0;
};

std::size_t utf8_bytes(char32_t point)
{
    return point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
}

size size_of(const points &text)
{
    size total;
    for (const char32_t point : text) {
        total.utf8 += utf8_bytes(point);
        total.utf16 += utf16_units(point);
    }
    return total;
}

bool fits(size stem, size suffix)
{
    return stem.utf8 + suffix.utf8 <= max_utf8_bytes &&
           stem.utf16 + suffix.utf16 <= max_utf16_units;
}

// Cut the stem so that stem + suffix fits, at a character boundary: a grapheme boundary where
// one is close enough, otherwise between code points.
points cut_to_fit(const points &stem, const points &suffix)
{
    const size room = size_of(suffix);
    if (fits(size_of(stem), room))
        return stem;
    std::size_t point_cut = 0;
    for (size kept; point_cut < stem.size(); ++point_cut) {
        kept.utf8 += utf8_bytes(stem[point_cut]);
        kept.utf16 += utf16_units(stem[point_cut]);
        if (!fits(kept, room))
            break;
    }
    // The last boundary at or before the cut; the list starts with 0.
    const std::vector<std::size_t> boundaries = grapheme_boundaries(stem);
    const std::size_t grapheme_cut = *std::prev(std::ranges::upper_bound(boundaries, point_cut));
    const std::size_t cut = grapheme_cut > 0 ? grapheme_cut : point_cut;
    return {stem.begin(), stem.begin() + static_cast<std::ptrdiff_t>(cut)};
}

// Windows drops trailing dots and spaces, which would merge "a." with "a"; "." and ".." go too.
void replace_trailing_dots_and_spaces(points &name)
{
    for (auto it = name.rbegin(); it != name.rend() && (*it == U'.' || *it == U' '); ++it)
        *it = substitute;
}

bool is_reserved_device(const points &name)
{
    // The device names are reserved with any extension, and Windows ignores spaces before it.
    points base(name.begin(), std::find(name.begin(), name.end(), U'.'));
    while (!base.empty() && base.back() == U' ')
        base.pop_back();
    for (char32_t &c : base)
        if (c >= U'a' && c <= U'z')
            c -= U'a' - U'A';
    static const std::array<std::u32string_view, 6> plain{U"CON", U"PRN",    U"AUX",
                                                          U"NUL", U"CONIN$", U"CONOUT$"};
    const std::u32string_view base_view(base.data(), base.size());
    if (std::find(plain.begin(), plain.end(), base_view) != plain.end())
        return true;
    if (base.size() != 4 || !(base_view.starts_with(U"COM") || base_view.starts_with(U"LPT")))
        return false;
    const char32_t digit = base[3];
    return (digit >= U'0' && digit <= U'9') || digit == U'\u00b9' || digit == U'\u00b2' ||
           digit == U'\u00b3';
}

// The empty stem, trailing dots and spaces and the device names, after the length cut.
points finish(const points &stem, const points &suffix)
{
    points component = stem.empty() ? points{substitute} : stem;
    component.insert(component.end(), suffix.begin(), suffix.end());
    replace_trailing_dots_and_spaces(component);
    if (is_reserved_device(component))
        component.insert(component.begin(), substitute);
    return component;
}

std::string safe_component(const std::string &name, const std::string &suffix_text)
{
    const points suffix = code_points(suffix_text);
    points component = finish(cut_to_fit(replace_forbidden(name), suffix), suffix);
    if (fits(size_of(component), {}))
        return utf8_of(component);
    // A reserved name at the length limit grew by its prefix: cut again. It now starts with the
    // substitute, so it is no longer reserved and gets no second prefix.
    component.resize(component.size() - suffix.size());
    return utf8_of(finish(cut_to_fit(component, suffix), suffix));
}

} // namespace

std::string path_safe_name(const std::string &name)
{
    return safe_component(name, {});
}

std::string song_file_name(const std::string &name, int copy)
{
    return safe_component(name, copy > 1 ? " (" + std::to_string(copy) + ").mp3" : ".mp3");
}

std::string path_safe_characters(const std::string &name)
{
    return utf8_of(replace_forbidden(name));
}

std::string list_file_name(const std::string &title, int copy)
{
    return safe_component(title, copy > 1 ? " (" + std::to_string(copy) + ").m3u8" : ".m3u8");
}
