#pragma once

#include <QSet>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

// The songs of a run, in download order: each distinct id once, with its name. Two songs may
// share a name (a live and a studio take, cut to one title); each still gets its own file. An
// id stored again is the same song and keeps its first place and name. Insertion is amortised
// O(1), so a playlist of any length costs time in proportion to its tracks.
class song_list_map {
public:
    using entry = std::pair<QString, QString>; // name, id

    // False when the id is there already.
    bool store(const QString &name, const QString &id)
    {
        if (ids.contains(id))
            return false;
        ids.insert(id);
        entries.emplace_back(name, id);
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
        ids.reserve(static_cast<qsizetype>(count));
    }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }
    bool contains(const QString &id) const { return ids.contains(id); }

private:
    std::vector<entry> entries;
    QSet<QString> ids;
};
