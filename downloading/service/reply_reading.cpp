#include "downloading/service/reply_reading.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

QJsonValue member(const QJsonValue &of, const char *name)
{
    if (!of.isObject())
        throw reply_field_error(std::string("no object holding \"") + name + "\"");
    QJsonValue value = of.toObject().value(QLatin1String(name));
    if (value.isUndefined())
        throw reply_field_error(std::string("no \"") + name + "\" field");
    return value;
}

QString text_member(const QJsonValue &of, const char *name)
{
    const QJsonValue value = member(of, name);
    if (!value.isString())
        throw reply_field_error(std::string("\"") + name + "\" is not text");
    return value.toString();
}

// An integer id in exact decimal digits; a fraction or a number that may have been rounded is
// refused rather than read as the id of another song.
QString integer_text(const QJsonValue &value)
{
    const std::optional<qint64> id = exact_integer(value);
    if (!id)
        throw reply_field_error("a track \"id\" is not an exact integer");
    return QString::number(*id);
}

} // namespace

std::optional<qint64> exact_integer(const QJsonValue &value)
{
    constexpr qint64 exact_limit = (qint64{1} << 53) - 1;
    const qint64 low = value.toInteger(0);
    if (!value.isDouble() || low != value.toInteger(1) || low > exact_limit || low < -exact_limit)
        return std::nullopt;
    return low;
}

QJsonArray array_member(const QJsonValue &of, const char *name)
{
    const QJsonValue value = member(of, name);
    if (!value.isArray())
        throw reply_field_error(std::string("\"") + name + "\" is not an array");
    return value.toArray();
}

std::optional<qint64> read_service_code(const QJsonDocument &reply)
{
    return exact_integer(reply.object().value(QLatin1String("code")));
}

QJsonDocument parse_json_reply(const QByteArray &body)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw not_json_error("the music service's reply is not JSON (" +
                             error.errorString().toStdString() + " at byte " +
                             std::to_string(error.offset) + ")");
    return document;
}

QString read_nickname(const QJsonDocument &reply)
{
    return text_member(member(member(reply.object(), "result"), "creator"), "nickname");
}

QString cut_track_name(const QString &name)
{
    const qsizetype slash = name.indexOf(u'/');
    return slash < 0 ? name : name.first(slash);
}

void read_tracks(const QJsonDocument &reply, song_list_map &into)
{
    if (!reply.isObject())
        throw reply_field_error("the playlist reply is not an object");
    const QJsonArray tracks = array_member(member(reply.object(), "result"), "tracks");
    into.reserve(into.size() + static_cast<std::size_t>(tracks.size()));
    for (const QJsonValue track : tracks)
        into.store(cut_track_name(text_member(track, "name")), integer_text(member(track, "id")));
}

void read_songs(const QJsonDocument &reply, const QString &song_id, song_list_map &into)
{
    if (!reply.isObject())
        throw reply_field_error("the song reply is not an object");
    const QJsonArray songs = array_member(reply.object(), "songs");
    for (const QJsonValue song : songs)
        into.store(text_member(song, "name"), song_id);
}
