#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

// Whether this system's file systems take two names that differ only in case for one.
#if defined(_WIN32) || defined(__APPLE__)
inline constexpr bool file_names_case_blind = true;
#else
inline constexpr bool file_names_case_blind = false;
#endif

// The file names of one folder's songs, given out in the playlist's order. The first song of a
// name keeps "<name>.mp3"; each later one whose name is taken, as the file system compares
// names, gets "<name> (2).mp3", "(3)", … as file managers number copies. The same songs in the
// same order always get the same names, so a second run finds its files again. Names are UTF-8.
class song_file_names {
public:
    explicit song_file_names(bool case_blind = file_names_case_blind);

    std::string claim(const std::string &song_name);
    // A name that a file of some song holds already: no later claim gets it.
    void mark_taken(const std::string &file_name);

private:
    bool case_blind;
    std::unordered_set<std::string> taken;          // as the file system compares them
    std::unordered_map<std::string, int> next_copy; // per first name: where counting goes on

    std::string compared(const std::string &file_name) const;
};

// The name as a case-blind file system compares it: upper case as Windows maps it there, ASCII
// letters only elsewhere.
std::string case_folded(const std::string &file_name);
