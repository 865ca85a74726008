/*
 * Builds a playlist's reply and the names its songs are saved under from the set's few fields.
 * Song names come from one helper, so a track's title, its audio file and its lyric file share a
 * stem. Albums follow from the index, which ties each track to its cover path.
 */
#include "song_set.h"

#include "support/replies.h"

#include <QDir>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <cstdint>

namespace {

QString song_name(int index, int songs)
{
    // As many digits as the song count has, at least two, so names sort in playlist order: of 50
    // songs the first is "song 01", of 1000 "song 0001".
    const int width = std::max(2, static_cast<int>(QString::number(songs).size()));
    return QStringLiteral("song %1").arg(index + 1, width, 10, QChar(u'0'));
}

} // namespace

QString song_set::file_name(int index) const
{
    return song_name(index, songs) + QStringLiteral(".mp3");
}

QString song_set::lyric_file_name(int index) const
{
    return song_name(index, songs) + QStringLiteral(".lrc");
}

std::string song_set::cover_path(int album) const
{
    return "/cover/" + playlist.toStdString() + '/' + std::to_string(album + 1) + ".jpg";
}

std::string song_set::tracks(const std::string &image_origin, int first, int count) const
{
    boost::json::array listed;
    // Indexes count within the whole set, and the range is not checked against songs here: the
    // caller keeps first + count within it.
    for (int index = first; index < first + count; ++index) {
        // The playlist is part of the key, so two playlists' albums differ in name. In playlist
        // 101, index 10 is track 1 of album "101-2".
        const std::string album_key =
            playlist.toStdString() + '-' + std::to_string(album(index) + 1);
        // Every third song has a guest beside the album's own singer.
        boost::json::array artists{boost::json::object{{"name", "歌手 " + album_key}}};
        if (index % 3 == 2)
            artists.push_back(boost::json::object{{"name", "嘉宾 " + std::to_string(id(index))}});
        constexpr std::int64_t day_ms = 86'400'000;
        listed.push_back(boost::json::object{
            {"name", song_name(index, songs).toStdString()},
            {"id", id(index)},
            {"no", index % album_songs + 1},
            {"disc", "1"},
            {"artists", std::move(artists)},
            {"album",
             boost::json::object{
                 {"name", "专辑 " + album_key},
                 {"picUrl", image_origin + cover_path(album(index))},
                 {"publishTime", 1'500'000'000'000 + album(index) * day_ms},
             }},
        });
    }
    return boost::json::serialize(listed);
}

std::string song_set::reply(const std::string &image_origin) const
{
    return playlist_reply(playlist.toStdString(), tracks(image_origin, 0, songs));
}

QString song_set::folder_in(const QString &root) const
{
    return QDir(root).filePath(QStringLiteral("网易云音乐/") + playlist);
}
