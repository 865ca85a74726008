#pragma once

#include "downloading/tags/song_tags.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// The songs of a run, in download order: each distinct id once, with its name, in UTF-8. Two
// songs may share a name (a live and a studio take, cut to one title); each still gets its own
// file. An id stored again is the same song and keeps its first place and name. Insertion is
// amortised O(1), so a playlist of any length costs time in proportion to its tracks.
class song_list_map {
public:
    using entry = std::pair<std::string, std::string>; // name, id

    // False when the id is there already.
    bool store(std::string name, std::string id, song_details song = {})
    {
        if (!ids.insert(id).second)
            return false;
        entries.emplace_back(std::move(name), std::move(id));
        details.push_back(std::move(song));
        return true;
    }

    // The tag's texts and cover address of the entry at that place in download order.
    const song_details &details_at(std::size_t at) const { return details[at]; }

    void clear()
    {
        entries.clear();
        details.clear();
        ids.clear();
    }

    void reserve(std::size_t count)
    {
        entries.reserve(count);
        details.reserve(count);
        ids.reserve(count);
    }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }
    bool contains(const std::string &id) const { return ids.contains(id); }

private:
    std::vector<entry> entries;
    std::vector<song_details> details; // beside entries, at the same places
    std::unordered_set<std::string> ids;
};
