#pragma once

#include <cstddef>
#include <vector>

// Whether a cut before points[at] falls between two user-perceived characters: never inside a
// letter with its combining marks, an emoji sequence joined by ZWJ or modified in skin tone or
// by a variation selector, a flag's pair of regional indicators, a Hangul syllable of jamo, or
// a conjunct of consonants joined by a virama.
// The rules of extended grapheme clusters, for the characters names are made of; the ends of the
// text are boundaries.
bool is_grapheme_boundary(const std::vector<char32_t> &points, std::size_t at);
