#pragma once

#include <string>
#include <vector>

// A song of a run that was not saved, and why, in words for the user.
struct song_failure {
    std::string name; // the song's file name, or the track's id when the service named none
    std::string reason;
};

// The status field's tooltip after a run: each failed song on a line of its own, the first
// max_listed of them and then "…". Empty when none failed.
std::string failure_tip(const std::vector<song_failure> &failures, std::size_t max_listed = 20);
