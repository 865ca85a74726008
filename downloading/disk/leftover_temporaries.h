#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Where the file system cannot make a file without a name (vfat, exFAT, NFS, CIFS), a song is
// written under a hidden temporary name of this shape, ".melvoran-XXXXXX.part", its X letters
// and digits. The writer holds an advisory lock on it for as long as it writes, so one that no
// process holds locked can only be left by a process that ended unfinished: a crash, a kill, a
// power cut.
inline constexpr std::string_view temporary_prefix = ".melvoran-";
inline constexpr std::string_view temporary_suffix = ".part";

// Whether the name is of that shape, and so of Melvoran's own making.
bool is_own_temporary(std::string_view file_name);

// A name of that shape, its letters drawn at random, for a new temporary.
std::string new_temporary_name();

// Takes the lock of a temporary being written, without waiting: false when it cannot be had.
// An open file description's lock, so that it conflicts with every other open of the file,
// also in this process, and goes with the last descriptor of it, however the process ends.
bool lock_temporary(int fd);

// Removes the hidden temporaries in the folder that no process holds locked, and nothing else:
// not a file of another name, not what is not a plain file, not one whose lock cannot be
// checked (a file system without locks). Failures are left for the run to meet, if it does.
void remove_leftover_temporaries(const std::filesystem::path &folder);
