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

// The bytes of a .lrc file of the text: UTF-8 with a byte order mark, without which players on
// Windows read the text in the system's code page.
std::string lrc_file_bytes(std::string_view lrc_text);
