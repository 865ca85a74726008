#pragma once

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
    bool store(std::string name, std::string id)
    {
        if (!ids.insert(id).second)
            return false;
        entries.emplace_back(std::move(name), std::move(id));
        return true;
    }

    void clear()
    {
        entries.clear();
        ids.clear();
    }

    void reserve(std::size_t count)
    {
        entries.reserve(count);
        ids.reserve(count);
    }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }
    bool contains(const std::string &id) const { return ids.contains(id); }

private:
    std::vector<entry> entries;
    std::unordered_set<std::string> ids;
};
