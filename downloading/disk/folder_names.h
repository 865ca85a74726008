#pragma once

#include <filesystem>
#include <vector>

// The names a folder holds, "." and ".." left out, in the system's order. Throws disk_error when
// it cannot be listed: taking it for empty would save again what it holds, or miss a file of
// ours. On Windows through the system's own calls, on the long form of the path, so that a folder
// the engine can write past 260 characters it can list again.
std::vector<std::filesystem::path> folder_names(const std::filesystem::path &folder);
