#pragma once

#include <string>
#include <string_view>

// The text with its ASCII letters in lower case and every other byte as it is: for the parts of
// addresses and media types that are compared without case, never for names.
std::string ascii_lower(std::string_view text);
