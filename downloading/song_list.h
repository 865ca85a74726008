#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

// Song name to the id the resolver is asked for, in insertion order. Storing a name that is
// already there replaces its id and keeps its place. Insertion is amortised O(1), so a playlist
// of any length costs time in proportion to its tracks.
class song_list_map {
public:
    using entry = std::pair<QString, QString>;

    void store(const QString &name, const QString &id)
    {
        const auto found = positions.constFind(name);
        if (found != positions.constEnd()) {
            entries[*found].second = id;
            return;
        }
        positions.insert(name, entries.size());
        entries.emplace_back(name, id);
    }

    void clear()
    {
        entries.clear();
        positions.clear();
    }

    void reserve(std::size_t count)
    {
        entries.reserve(count);
        positions.reserve(static_cast<qsizetype>(count));
    }

    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }

    // The id stored for a name, or a null string.
    QString value(const QString &name) const
    {
        const auto found = positions.constFind(name);
        return found == positions.constEnd() ? QString() : entries[*found].second;
    }

private:
    std::vector<entry> entries;
    QHash<QString, std::size_t> positions;
};
