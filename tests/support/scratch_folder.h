/*
 * Gives a test a directory that lives as long as one object, with names below it joined through
 * path_of_utf8.
 */
#pragma once

#include "downloading/disk/utf8_path.h"

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// A new empty folder in the system's temporary folder, removed with all it holds.
class scratch_folder {
public:
    scratch_folder()
    {
        std::random_device random;
        // create_directory returns false for a directory that already exists, so a number already
        // taken leads to another draw; other failures throw.
        do
            folder = std::filesystem::temp_directory_path() /
                     ("melvoran-test-" + std::to_string(random()));
        while (!std::filesystem::create_directory(folder));
    }
    ~scratch_folder()
    {
        // The error code overload reports a failed removal here instead of throwing, and an
        // exception leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // A copy would name the same folder, and the first of the two destroyed would remove it under
    // the other.
    scratch_folder(const scratch_folder &) = delete;
    scratch_folder &operator=(const scratch_folder &) = delete;

    const std::filesystem::path &path() const { return folder; }
    std::filesystem::path operator/(const std::string &utf8_name) const
    {
        return folder / path_of_utf8(utf8_name);
    }

private:
    std::filesystem::path folder;
};
