#include "downloading/couldmusic.h"
#include "downloading/invalid_id_message.h"
#include "downloading/reply_reading.h"
#include "downloading/service_query.h"

#include <iostream>

void couldmusic::get_song_info(const QString &song_id_text)
{
    const http_reply reply =
        session().get(endpoints.music.origin() + song_query(song_id_text), redirects::https_only,
                      [this](qint64, qint64) { keep_window_alive(); });
    const QJsonDocument document = parse_json_reply(reply.body);

    try {
        read_songs(document, song_id_text, song_list);
    } catch (const std::exception &failure) {
        std::cerr << "melvoran: song " << song_id_text.toStdString()
                  << " not usable: " << failure.what() << '\n';
        song_name.set(invalid_id_message);
    }
}
