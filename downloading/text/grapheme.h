#pragma once

#include <cstddef>
#include <vector>

// Where a text may be cut between two user-perceived characters: never inside a letter with its
// combining marks, an emoji sequence joined by ZWJ or modified in skin tone or by a variation
// selector, a flag's pair of regional indicators, or a Hangul syllable of jamo.
// Unicode's extended grapheme clusters as utf8proc finds them: the positions in points before
// which a cluster starts, in increasing order, from 0 to points.size() (the ends of the text are
// boundaries). The rules look back over the text, so one walk finds them all.
std::vector<std::size_t> grapheme_boundaries(const std::vector<char32_t> &points);
