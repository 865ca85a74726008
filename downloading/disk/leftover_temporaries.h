#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Where the file system cannot make a file without a name (vfat, exFAT, NFS, CIFS), and always
// on Windows, a song is written under a hidden temporary name of this shape,
// ".melvoran-XXXXXX.part", its X letters and digits on Linux, sixteen lowercase hexadecimal
// digits on Windows. The writer holds it in a way that shuts out every other holder for as long
// as it writes: on Linux an advisory lock, on Windows its handle, which shares the file for
// reading only. So one that no process holds can only be left by a process that ended
// unfinished: a crash, a kill, a power cut; on Windows, which deletes the unfinished file itself
// when its process ends, a power cut only.
inline constexpr std::string_view temporary_prefix = ".melvoran-";
inline constexpr std::string_view temporary_suffix = ".part";
#if defined(_WIN32)
inline constexpr std::size_t temporary_letters = 16;
#else
inline constexpr std::size_t temporary_letters = 6; // the X of mkostemps' template
#endif

// Whether the name (UTF-8) is of that shape, as this system's writer makes it, and so of
// Melvoran's own making.
bool is_own_temporary(std::string_view file_name);

// A name of that shape, its letters drawn at random, for a new temporary.
std::string new_temporary_name();

// Takes the lock of a temporary being written, without waiting: false when it cannot be had.
// An open file description's lock, so that it conflicts with every other open of the file,
// also in this process, and goes with the last descriptor of it, however the process ends.
bool lock_temporary(int fd);

// Removes the hidden temporaries in the folder that no process holds, and nothing else: not a
// file of another name, not what is not a plain file, not one whose hold cannot be checked (a
// file system without locks). On Windows the check and the delete are one handle, opened
// shared with no one, so no writer can open the file between them. Failures are left for the
// run to meet, if it does.
void remove_leftover_temporaries(const std::filesystem::path &folder);
