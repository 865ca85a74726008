#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths to and from the engine's UTF-8 text, whatever the system's own form (UTF-16 on Windows).
inline std::filesystem::path path_of_utf8(std::string_view utf8)
{
    return {std::u8string(utf8.begin(), utf8.end())};
}

// With the system's separators, as the user would see it.
inline std::string utf8_of_path(const std::filesystem::path &path)
{
    const std::u8string text = std::filesystem::path(path).make_preferred().u8string();
    return {text.begin(), text.end()};
}
