#include "downloading/service/service_query.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

QString query_text(const QString &typed)
{
    // Every printable ASCII character but the space and "#" passes as typed.
    static const QByteArray as_typed = [] {
        QByteArray kept;
        for (char c = '!'; c <= '~'; ++c)
            if (c != '#')
                kept += c;
        return kept;
    }();
    // Qt always escapes the percent sign itself, so a typed "%" is kept between the pieces.
    QStringList pieces = typed.split(u'%');
    for (QString &piece : pieces)
        piece = QString::fromLatin1(QUrl::toPercentEncoding(piece, as_typed));
    return pieces.join(u'%');
}

QString playlist_query(const QString &playlist_id)
{
    return QStringLiteral("/api/playlist/detail?id=") + query_text(playlist_id);
}

QString song_query(const QString &song_id)
{
    const QString id = query_text(song_id);
    return QStringLiteral("/api/song/detail/?id=") + id + QStringLiteral("&ids=%5B") + id +
           QStringLiteral("%5D");
}

QString resolver_query(const QString &song_id)
{
    return QStringLiteral("/API/wyy/api.php?id=") + query_text(song_id);
}

QString media_query(const QString &song_id)
{
    return QStringLiteral("/song/media/outer/url?id=") + query_text(song_id) +
           QStringLiteral(".mp3");
}

QString playlist_track_ids_query(const QString &playlist_id)
{
    return QStringLiteral("/api/v6/playlist/detail?id=") + query_text(playlist_id);
}
