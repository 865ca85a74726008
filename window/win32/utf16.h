#pragma once

#include <string>
#include <string_view>

// The system's texts are UTF-16, the program's UTF-8. Ill-formed input becomes U+FFFD, as the
// system converts it.
std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);
