#pragma once

#include <string>
#include <string_view>

// The text with its ASCII letters in lower case, or in upper case, and every other byte as it
// is: for the parts of addresses and media types that are compared without case, and for names
// as file systems that fold only ASCII compare them.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
