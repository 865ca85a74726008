#pragma once

#include <exception>
#include <filesystem>
#include <string>

// What the status field says of a failure that stopped a run: "下载中断：" and the reason, in
// words a user can act on. The full reason goes to stderr.
std::string stop_message(const std::exception &failure);

// A folder as the user would type it: from the working directory, with the system's separators.
std::string shown_folder(const std::filesystem::path &absolute);
