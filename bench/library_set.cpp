/*
 * Builds the music service's JSON replies for a library: the list of its playlists, and each
 * playlist with its tracks. Both take ids and names from the same helpers, so that a playlist
 * listed under an id is found under it with the same name.
 */
#include "library_set.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

namespace {

QString playlist_name(int k)
{
    return k == 0 ? QStringLiteral("我喜欢的音乐") : QStringLiteral("歌单 %1").arg(k + 1);
}

} // namespace

QString library_set::playlist_id(int k) const
{
    // Three digits at least: k = 11 gives "012" after the user.
    return user + QStringLiteral("%1").arg(k + 1, 3, 10, QChar(u'0'));
}

std::string library_set::library_reply() const
{
    boost::json::array listed;
    for (int k = 0; k < playlists; ++k)
        listed.push_back(boost::json::object{
            {"id", playlist_id(k).toLongLong()},
            {"name", playlist_name(k).toStdString()},
            {"specialType", k == 0 ? 5 : 0},
            {"subscribed", false},
            {"creator", boost::json::object{{"nickname", songs.playlist.toStdString()}}},
            {"trackCount", playlist_songs()},
        });
    return boost::json::serialize(
        boost::json::object{{"code", 200}, {"more", false}, {"playlist", std::move(listed)}});
}

std::string library_set::playlist_reply(int k, const std::string &image_origin) const
{
    // Each playlist takes the next slice: with 4 songs in each, k = 2 starts at song 8, so no song
    // is in two playlists.
    const int count = playlist_songs();
    return boost::json::serialize(boost::json::object{
        {"code", 200},
        {"result",
         boost::json::object{
             {"id", playlist_id(k).toLongLong()},
             {"name", playlist_name(k).toStdString()},
             {"trackCount", count},
             {"creator", boost::json::object{{"nickname", songs.playlist.toStdString()}}},
             {"tracks", boost::json::parse(songs.tracks(image_origin, k * count, count))},
         }},
    });
}
