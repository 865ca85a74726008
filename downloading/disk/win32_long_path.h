#pragma once

#include <string>

// The path made absolute and normal ("/" to "\", "." and ".." resolved), in the "\\?\" form
// that lifts the 260-character limit: "\\?\C:\..." or "\\?\UNC\server\share\...". A path
// already in that form is kept as it is, since the system takes it literally. Throws
// win32_file_error for a path that names no folder on a drive or share.
std::wstring win32_long_path(const std::wstring &path);
