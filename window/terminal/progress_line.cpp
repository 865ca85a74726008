/*
 * Builds the one-line progress display as plain text and measures it in terminal columns rather
 * than bytes. progress_line draws the bar, joins the parts and drops some until display_width says
 * the line fits, with cut_to as the last resort. Both measure through width_of, so a line judged
 * to fit and a line cut to fit follow the same widths. No state is kept between calls.
 */
#include "window/terminal/progress_line.h"

#include "downloading/text/utf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t bar_cells = 20;

std::size_t width_of(char32_t point)
{
    // A negative width is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    return static_cast<std::size_t>(
        std::max(0, utf8proc_charwidth(static_cast<utf8proc_int32_t>(point))));
}

std::string bar_of(double share)
{
    // Rounded down, so the last cell fills only at a full share: 0.58 gives 11 of 20 cells. The
    // clamp also keeps the subtraction below from wrapping round.
    const auto drawn = static_cast<std::size_t>(
        std::floor(std::clamp(share, 0.0, 1.0) * static_cast<double>(bar_cells)));
    return '[' + std::string(drawn, '#') + std::string(bar_cells - drawn, ' ') + ']';
}

// The parts present, two spaces between them.
std::string joined(const std::vector<std::string_view> &parts)
{
    std::string whole;
    // Empty parts are skipped along with their gap, so a rate not yet known leaves no hole.
    for (const std::string_view part : parts)
        if (!part.empty())
            (whole += whole.empty() ? "" : "  ") += part;
    return whole;
}

} // namespace

std::string rate_text(double bytes_per_second)
{
    std::array<char, 32> text{};
    const double rate = std::max(0.0, bytes_per_second);
    if (rate < 1024)
        std::snprintf(text.data(), text.size(), "%.0f B/s", rate);
    else if (rate < 1024 * 1024)
        std::snprintf(text.data(), text.size(), "%.1f KiB/s", rate / 1024);
    else
        std::snprintf(text.data(), text.size(), "%.1f MiB/s", rate / (1024 * 1024));
    return text.data();
}

std::size_t display_width(const std::string &text)
{
    std::size_t width = 0;
    for (const char32_t point : code_points(text))
        width += width_of(point);
    return width;
}

std::string cut_to(const std::string &text, std::size_t room)
{
    std::string cut;
    std::size_t width = 0;
    for (const char32_t point : code_points(text)) {
        // Counted before the character is added, so a wide one that would straddle the edge is
        // left out: "歌单" in 3 columns gives "歌". A combining mark adds 0 and still joins its
        // letter when the room is full.
        width += width_of(point);
        if (width > room)
            break;
        append_utf8(cut, point);
    }
    return cut;
}

std::string progress_line(const progress_view &view, std::size_t columns)
{
    // Guards 0 columns, where the subtraction would wrap round to a huge room.
    const std::size_t room = columns > 0 ? columns - 1 : 0;
    const std::string bar = bar_of(view.bar);
    // What tells least goes first where the line does not fit: the bar, the rate, the title; the
    // counter and the song (or the wait) stay.
    std::string line;
    // The parts are views into `view` and `bar`, so the bar needs a named local that outlives the
    // loop. Leaving it out frees 24 columns: 20 cells, two brackets and the gap.
    for (const std::vector<std::string_view> &parts :
         {std::vector<std::string_view>{view.title, view.counter, bar, view.rate, view.status},
          {view.title, view.counter, view.rate, view.status},
          {view.title, view.counter, view.status},
          {view.counter, view.status}}) {
        line = joined(parts);
        if (display_width(line) <= room)
            return line;
    }
    return cut_to(line, room);
}
