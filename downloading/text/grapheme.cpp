#include "downloading/text/grapheme.h"

#include <utf8proc.h>

std::vector<std::size_t> grapheme_boundaries(const std::vector<char32_t> &points)
{
    std::vector<std::size_t> boundaries{0};
    // What the rules of emoji sequences and flags remember of the points before; utf8proc wants
    // every pair of the text, in order.
    utf8proc_int32_t state = 0;
    for (std::size_t at = 1; at < points.size(); ++at)
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(points[at - 1]),
                                             static_cast<utf8proc_int32_t>(points[at]), &state))
            boundaries.push_back(at);
    if (!points.empty())
        boundaries.push_back(points.size());
    return boundaries;
}
