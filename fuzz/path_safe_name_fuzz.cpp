// Any bytes as a name from the music service, UTF-8 or not. The result must be one path
// component valid on Windows and Linux alike, in whole UTF-8, and making a folder name safe
// twice changes nothing.

#include "downloading/disk/path_safe_name.h"
#include "downloading/text/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Aborts because the fuzzer takes a crash, not a return value, as a finding. The printed name ends
// at its first NUL.
void require(bool holds, const char *what, const std::string &name)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s: \"%s\"\n", what, name.c_str());
        std::abort();
    }
}

// Windows reserves these with any extension, ignoring spaces before it.
bool is_device_name(const std::string &component)
{
    // Without a dot, find gives npos and the whole component is the base. "nul" and "NUL .txt"
    // both come down to "NUL" once spaces are cut and letters raised.
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char &c : base)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$")
        return true;
    const std::string_view view(base);
    if (!(view.starts_with("COM") || view.starts_with("LPT")))
        return false;
    const std::string_view digit = view.substr(3);
    // The superscript digits take two bytes each in UTF-8, so they are compared as strings.
    // "COM10" leaves "10" and is not reserved.
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\u00b9" ||
           digit == "\u00b2" || digit == "\u00b3";
}

void check_component(const std::string &component)
{
    // Comes first because back() further down needs at least one character.
    require(!component.empty(), "empty", component);
    require(component != "." && component != "..", "a dot name", component);
    // Must come before code_points, which would turn bad bytes into U+FFFD and hide them.
    require(is_utf8(component), "not UTF-8", component);
    // Linux file systems commonly count bytes and Windows UTF-16 units, so both are measured: 85
    // Chinese characters can be 255 bytes but 85 units.
    require(component.size() <= 255, "more than 255 UTF-8 bytes", component);
    std::size_t units = 0;
    for (const char32_t c : code_points(component)) {
        units += utf16_units(c);
        // The view ends before the literal's own NUL, so a zero code point passes here and is
        // caught by the control character check.
        require(std::u32string_view(U"/\\<>:\"|?*").find(c) == std::u32string_view::npos,
                "a separator or refused character", component);
        require(c >= 0x20 && c != 0x7f, "a control character", component);
    }
    require(units <= 255, "more than 255 UTF-16 units", component);
    require(component.back() != '.' && component.back() != ' ', "a trailing dot or space",
            component);
    require(!is_device_name(component), "a reserved device name", component);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char *>(data), size);

    const std::string folder = path_safe_name(name);
    check_component(folder);
    require(path_safe_name(folder) == folder, "not stable when made safe again", folder);

    const std::string song = song_file_name(name);
    // The whole file name is checked, so the ".mp3" counts towards both length limits.
    check_component(song);
    require(song.ends_with(".mp3"), "no .mp3 at the end", song);
    return 0;
}
