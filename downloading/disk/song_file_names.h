#pragma once

#include <cstddef>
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
    // Two names as the file system tells them apart: case-blind as Windows' file systems
    // compare names there, by ASCII letters alone elsewhere.
    struct name_hash {
        bool case_blind;
        std::size_t operator()(const std::string &name) const;
    };
    struct name_equal {
        bool case_blind;
        bool operator()(const std::string &a, const std::string &b) const;
    };

    std::unordered_set<std::string, name_hash, name_equal> taken;
    // Per first name: where counting goes on.
    std::unordered_map<std::string, int, name_hash, name_equal> next_copy;
};
