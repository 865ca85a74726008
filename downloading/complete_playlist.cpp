#include "downloading/couldmusic.h"
#include "downloading/playlist_track_ids.h"
#include "downloading/reply_reading.h"
#include "downloading/service_query.h"

#include <QSet>

#include <iostream>

void couldmusic::complete_playlist(const QString &playlist_id_text, const song_list_map &carried)
{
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
        } catch (const not_json_error &failure) {
            std::cerr << "melvoran: playlist " << playlist_id_text.toStdString()
                      << ": song names not usable: " << failure.what() << '\n';
        } catch (const reply_field_error &failure) {
            std::cerr << "melvoran: playlist " << playlist_id_text.toStdString()
                      << ": song names not usable: " << failure.what() << '\n';
        }
    }

    int nameless = 0;
    for (const QString &id : ids) {
        const auto name = names.constFind(id);
        if (name == names.constEnd())
            ++nameless;
        else
            song_list.store(*name, id);
    }
    if (nameless > 0) {
        failed_songs += nameless;
        std::cerr << "melvoran: playlist " << playlist_id_text.toStdString()
                  << ": the music service named no song for " << nameless << " of its "
                  << ids.size() << " tracks; they count as failed\n";
    }
}
