#pragma once

#include "downloading/disk/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Every entry of a folder, hidden ones too, as UTF-8 names in order.
inline std::vector<std::string> everything_in(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry &entry :
         std::filesystem::directory_iterator(folder))
        names.push_back(utf8_of_path(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// A file's bytes, or "<missing>".
inline std::string read_all(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<missing>";
    return {std::istreambuf_iterator<char>(file), {}};
}
