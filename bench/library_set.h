#pragma once

#include "song_set.h"

#include <QString>

#include <string>

// A listener's library of playlists that together hold a song set's songs in its order, the
// same number in each, all made by the set's creator, so that a run of the library saves the
// same songs into the same folder as a run of the set's one playlist. The first is the
// listener's liked songs, as the service lists it.
struct library_set {
    QString user;
    song_set songs;
    int playlists = 0;

    int playlist_songs() const { return songs.songs / playlists; }
    // Digits, as the service's playlist ids are: "110001" for the first of listener 110.
    QString playlist_id(int k) const;
    // /api/user/playlist's one page of every playlist.
    std::string library_reply() const;
    // /api/playlist/detail of playlist k (from 0) with its tracks.
    std::string playlist_reply(int k, const std::string &image_origin) const;
    QString link() const { return QStringLiteral("https://music.163.com/#/user/home?id=") + user; }
};
