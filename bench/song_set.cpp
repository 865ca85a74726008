#include "song_set.h"

#include "support/replies.h"

#include <QDir>

namespace {

QString song_name(int index, int songs)
{
    const int width = std::max(2, static_cast<int>(QString::number(songs).size()));
    return QStringLiteral("song %1").arg(index + 1, width, 10, QChar(u'0'));
}

} // namespace

QString song_set::file_name(int index) const
{
    return song_name(index, songs) + QStringLiteral(".mp3");
}

std::string song_set::reply() const
{
    std::string tracks = "[";
    for (int index = 0; index < songs; ++index) {
        if (index > 0)
            tracks += ',';
        tracks += R"({"name":")" + song_name(index, songs).toStdString() + R"(","id":)" +
                  std::to_string(id(index)) + '}';
    }
    return playlist_reply(playlist.toStdString(), tracks + ']');
}

QString song_set::folder_in(const QString &root) const
{
    return QDir(root).filePath(QStringLiteral("网易云音乐/") + playlist);
}
