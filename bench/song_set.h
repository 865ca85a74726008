#pragma once

#include <QString>

#include <cstdint>
#include <string>

// A playlist of songs of one size, its creator named like the playlist (digits, as IDs are):
// the ids the resolver serves them under, the music service's answer and where a run saves them.
// Its tracks carry what a song's tag is made of, in albums of album_songs songs, each album with
// a cover of its own on the image host. Every song has lyrics at the service unless it is one of
// the set's instrumentals or of the songs whose lyric request always fails.
struct song_set {
    static constexpr int album_songs = 10;

    QString playlist;
    std::uint64_t first_id = 1; // the others follow it
    int songs = 0;
    qint64 song_bytes = 0;
    // One song in each so many of them, 0 for none: the last of each run of instrumental_every
    // songs, one of each run of failing_lyrics_every.
    int instrumental_every = 0;
    int failing_lyrics_every = 0;
    // The failing one is the last of its run of songs, so that the playlist ends with one, as
    // a run's end is hardest hit; else the middle one.
    bool failing_lyrics_last = false;

    std::uint64_t id(int index) const { return first_id + static_cast<std::uint64_t>(index); }
    int album(int index) const { return index / album_songs; }
    int albums() const { return (songs + album_songs - 1) / album_songs; }
    // The first song of the album, the one a run fetches its cover for.
    bool starts_album(int index) const { return index % album_songs == 0; }
    // The service answers "nolyric" for it.
    bool instrumental(int index) const
    {
        return instrumental_every > 0 && index % instrumental_every == instrumental_every - 1;
    }
    // Its lyric request answers 503 every time.
    bool lyrics_fail(int index) const
    {
        const int every = failing_lyrics_every;
        return every > 0 && index % every == (failing_lyrics_last ? every - 1 : every / 2);
    }
    bool has_lyrics(int index) const { return !instrumental(index) && !lyrics_fail(index); }
    // The songs whose lyric requests answer 503 every time.
    int songs_with_failing_lyrics() const
    {
        int failing = 0;
        for (int index = 0; index < songs; ++index)
            failing += lyrics_fail(index) ? 1 : 0;
        return failing;
    }
    // "song 0001.mp3", as wide as the count needs; its lyrics "song 0001.lrc".
    QString file_name(int index) const;
    QString lyric_file_name(int index) const;
    // The album's picUrl on the image host, "/cover/101/1.jpg" after its origin.
    std::string cover_path(int album) const;
    // The tracks from the first on, count of them, as a playlist's reply lists them (JSON text).
    std::string tracks(const std::string &image_origin, int first, int count) const;
    std::string reply(const std::string &image_origin) const;
    // The folder a run started in root saves the songs in.
    QString folder_in(const QString &root) const;
};
