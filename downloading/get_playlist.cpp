#include "downloading/couldmusic.h"
#include "downloading/invalid_id_message.h"
#include "downloading/path_safe_name.h"
#include "downloading/reply_reading.h"
#include "downloading/service_query.h"
#include "downloading/song_file.h"

#include <QDir>

#include <iostream>

void couldmusic::get_playlist(const QString &playlist_id_text)
{
    const http_reply reply =
        session().get(endpoints.music.origin() + playlist_query(playlist_id_text),
                      redirects::https_only, [this](qint64, qint64) { keep_window_alive(); });
    const QJsonDocument document = parse_json_reply(reply.body);

    try {
        const QString nickname = read_nickname(document);
        song_name.set(nickname + QStringLiteral(" 的歌单"));
        save_path = QDir(save_path).filePath(path_safe_name(nickname));
        if (!QFileInfo(save_path).isDir())
            make_folder(save_path);
    } catch (const std::exception &failure) {
        std::cerr << "melvoran: playlist " << playlist_id_text.toStdString()
                  << " not usable: " << failure.what() << '\n';
        song_name.set(invalid_id_message);
        return;
    }

    read_tracks(document, song_list);
}
