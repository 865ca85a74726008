#include "window/terminal/progress_line.h"

#include "downloading/text/utf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t bar_cells = 20;

std::size_t width_of(char32_t point)
{
    return static_cast<std::size_t>(
        std::max(0, utf8proc_charwidth(static_cast<utf8proc_int32_t>(point))));
}

std::string bar_of(double share)
{
    const auto drawn = static_cast<std::size_t>(
        std::floor(std::clamp(share, 0.0, 1.0) * static_cast<double>(bar_cells)));
    return '[' + std::string(drawn, '#') + std::string(bar_cells - drawn, ' ') + ']';
}

} // namespace

std::size_t display_width(const std::string &text)
{
    std::size_t width = 0;
    for (const char32_t point : code_points(text))
        width += width_of(point);
    return width;
}

std::string progress_line(const progress_view &view, std::size_t columns)
{
    std::string whole;
    for (const std::string &part : {view.title, view.counter, bar_of(view.bar), view.status})
        if (!part.empty())
            whole += (whole.empty() ? "" : "  ") + part;
    const std::size_t room = columns > 0 ? columns - 1 : 0;
    std::string line;
    std::size_t width = 0;
    for (const char32_t point : code_points(whole)) {
        width += width_of(point);
        if (width > room)
            break;
        append_utf8(line, point);
    }
    return line;
}
