#include "downloading/service/playlist_track_ids.h"

#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <stdexcept>
#include <string>

std::optional<qint64> read_track_count(const QJsonDocument &reply)
{
    const QJsonValue result = reply.object().value(QLatin1String("result"));
    const std::optional<qint64> count =
        exact_integer(result.toObject().value(QLatin1String("trackCount")));
    if (count && *count < 0)
        return std::nullopt;
    return count;
}

std::vector<QString> read_track_ids(const QJsonDocument &reply, std::size_t max_ids)
{
    const QJsonArray tracks =
        array_member(reply.object().value(QLatin1String("playlist")), "trackIds");
    if (static_cast<std::size_t>(tracks.size()) > max_ids)
        throw reply_field_error("\"trackIds\" holds " + std::to_string(tracks.size()) +
                                " tracks, more than the " + std::to_string(max_ids) +
                                " a playlist can hold");
    std::vector<QString> ids;
    ids.reserve(static_cast<std::size_t>(tracks.size()));
    for (const QJsonValue track : tracks) {
        const std::optional<qint64> id = exact_integer(track.toObject().value(QLatin1String("id")));
        if (!id)
            throw reply_field_error(R"(a "trackIds" element has no exact integer "id")");
        ids.push_back(QString::number(*id));
    }
    return ids;
}

QHash<QString, QString> read_song_names(const QJsonDocument &reply)
{
    const QJsonArray songs = array_member(reply.object(), "songs");
    QHash<QString, QString> names;
    names.reserve(songs.size());
    for (const QJsonValue song : songs) {
        const QJsonObject fields = song.toObject();
        const std::optional<qint64> id = exact_integer(fields.value(QLatin1String("id")));
        const QJsonValue name = fields.value(QLatin1String("name"));
        if (id && name.isString())
            names.insert(QString::number(*id), cut_track_name(name.toString()));
    }
    return names;
}

QStringList song_detail_queries(const std::vector<QString> &ids, std::size_t per_request)
{
    if (per_request == 0)
        throw std::invalid_argument("song_detail_queries needs at least one id per request");
    QStringList queries;
    for (std::size_t first = 0; first < ids.size(); first += per_request) {
        const std::size_t last = std::min(ids.size(), first + per_request);
        QString query = QStringLiteral("/api/song/detail/?ids=%5B");
        for (std::size_t i = first; i < last; ++i) {
            if (i != first)
                query += u',';
            query += query_text(ids[i]);
        }
        queries << query + QStringLiteral("%5D");
    }
    return queries;
}
