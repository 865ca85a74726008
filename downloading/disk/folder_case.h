#pragma once

#include <filesystem>

// Whether the folder takes two names that differ only in case for one, found out on the folder
// itself: a file system decides it (vfat, exFAT and CIFS on Linux; a case-sensitive folder on
// NTFS), not the system. A hidden temporary of Melvoran's own is made there under one case,
// looked up under the other, and removed. Where none can be made, the system's usual way is
// taken (file_names_case_blind).
bool folder_is_case_blind(const std::filesystem::path &folder);
