/*
 * Builds request paths from Qt strings: query_text encodes the typed ID, and each builder joins
 * the result to its fixed text.
 */
#include "downloading/service_query.h"

#include <QByteArray>
#include <QUrl>

QString query_text(const QString &typed) {
    // Every printable ASCII character but the space and "#" passes as typed.
    static const QByteArray as_typed = [] {
        QByteArray kept;
        for (char c = '!'; c <= '~'; ++c)
            if (c != '#')
                kept += c;
        return kept;
    }();
    // Percent-encoded output is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(typed, as_typed));
}

QString playlist_query(const QString &playlist_id) {
    return QStringLiteral("/api/playlist/detail?id=") + query_text(playlist_id);
}

QString song_query(const QString &song_id) {
    const QString id = query_text(song_id);
    return QStringLiteral("/api/song/detail/?id=") + id + QStringLiteral("&ids=%5B") + id +
           QStringLiteral("%5D");
}

QString resolver_query(const QString &song_id) {
    return QStringLiteral("/API/wyy/api.php?id=") + query_text(song_id);
}
