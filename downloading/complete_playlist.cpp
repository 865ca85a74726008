#include "downloading/couldmusic.h"
#include "downloading/service/playlist_track_ids.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"
#include "downloading/stderr_line.h"

#include <QSet>

void couldmusic::complete_playlist(const QString &playlist_id_text, const song_list_map &carried)
{
    const std::string playlist = "playlist " + playlist_id_text.toStdString();
    // Every track in the playlist's order; a reply that lies about them stops the run.
    const std::vector<QString> ids =
        read_track_ids(ask_music_service(playlist_track_ids_query(playlist_id_text)));

    QHash<QString, QString> names; // id to name
    for (const auto &[name, id] : carried)
        names.insert(id, name);
    std::vector<QString> unknown;
    QSet<QString> asked;
    for (const QString &id : ids) {
        if (!names.contains(id) && !asked.contains(id)) {
            asked.insert(id);
            unknown.push_back(id);
        }
    }
    for (const QString &query : song_detail_queries(unknown)) {
        try {
            const QHash<QString, QString> found = read_song_names(ask_music_service(query));
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                if (asked.contains(it.key()))
                    names.insert(it.key(), it.value());
        } catch (const unusable_reply &failure) {
            stderr_line(playlist + ": song names not usable: " + failure.what());
        }
    }

    // A track listed twice is one song, and fails once.
    QSet<QString> nameless;
    for (const QString &id : ids) {
        const auto name = names.constFind(id);
        if (name != names.constEnd())
            song_list.store(*name, id);
        else if (!nameless.contains(id)) {
            nameless.insert(id);
            failures.push_back(
                {QStringLiteral("歌曲 ") + id, QStringLiteral("音乐服务没有给出歌名")});
        }
    }
    if (!nameless.isEmpty()) {
        song_name.set_tip(failure_tip(failures));
        stderr_line(playlist + ": the music service named no song for " +
                    std::to_string(nameless.size()) + " of its " + std::to_string(ids.size()) +
                    " tracks; they count as failed");
    }
}
