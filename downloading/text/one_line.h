#pragma once

#include <string>

// The text without C0 control characters, as one line: a NUL ends or splits a text for most
// readers, and the others show as garbage. Tabs and line breaks stand between words, so each
// becomes a space (CRLF one space).
std::string one_line_text(const std::string &text);
