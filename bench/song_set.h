#pragma once

#include <QString>

#include <cstdint>
#include <string>

// A playlist of songs of one size, its creator named like the playlist (digits, as IDs are):
// the ids the resolver serves them under, the music service's answer and where a run saves them.
struct song_set {
    QString playlist;
    std::uint64_t first_id = 1; // the others follow it
    int songs = 0;
    qint64 song_bytes = 0;

    std::uint64_t id(int index) const { return first_id + static_cast<std::uint64_t>(index); }
    // "song 0001.mp3", as wide as the count needs.
    QString file_name(int index) const;
    std::string reply() const;
    // The folder a run started in root saves the songs in.
    QString folder_in(const QString &root) const;
};
