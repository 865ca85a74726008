#pragma once

#include "downloading/tags/song_tags.h"

#include <string>

// The .lrc file's own header: [ti:<title>], [ar:<artists>], [al:<album>] and [length:<m:ss>],
// each a line of its own and only where the service said it, the texts as the song's tag has
// them (the title whole, the artists joined by "/") and made one line. A '[' or ']' of a text
// becomes its full-width form, so that no text can end its line's tag early or make a time
// stamp: the title "a]\n[00:00.00]x" is written [ti:a］ ［00:00.00］x].
std::string lrc_header(const song_details &song);
