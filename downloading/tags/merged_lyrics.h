#pragma once

#include <string>
#include <string_view>

// The lyrics as one LRC text: each line of the translation right after the original line of the
// same time stamp, with that line's stamps, as players that show two lines at a time expect.
// Stamps are [mm:ss], [mm:ss.xx], [mm:ss.xxx] or with hours [h:mm:ss.xx], several to a line when
// it is sung more than once. Metadata lines ([ar:...]) are kept once; a translated line at a time
// the original has no line for stands alone among the original's lines, in time order.
// CRLF or LF in, LF out, every line ended.
std::string merged_lyrics(std::string_view original, std::string_view translation);

// The bytes of a .lrc file: UTF-8 with a byte order mark, without which players on Windows read
// the text in the system's code page; then the header (lrc_header), so that a reader that loses
// the line after the mark, as some do, loses a header line and not a sung one; then the text,
// less its own metadata lines of a key the header has, so that each key is said once, as the
// song's tag says it.
std::string lrc_file_bytes(std::string_view header, std::string_view lrc_text);
