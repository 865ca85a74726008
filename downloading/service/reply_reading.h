#pragma once

#include "downloading/failures.h"
#include "downloading/song_list.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <optional>

QJsonDocument parse_json_reply(const QByteArray &body);

// A JSON number that is a whole number known exactly: |n| < 2^53. From 2^53 on Qt reads
// "9007199254740993.0" or "9007199254740993e0" as 9007199254740992, just as it reads that
// integer itself, so such a number may name another song. std::nullopt for anything else.
std::optional<qint64> exact_integer(const QJsonValue &value);

// The field's array; reply_field_error when `of` is not an object, lacks it or holds no array.
QJsonArray array_member(const QJsonValue &of, const char *name);

// The top-level "code" of a reply when it is a whole number: 200, or 404 for what is missing,
// 406 when rate-limiting, -460 or -462 for a client taken for a robot.
std::optional<qint64> read_service_code(const QJsonDocument &reply);

// result / creator / nickname of a playlist reply.
QString read_nickname(const QJsonDocument &reply);

// Stores result / tracks into the list: each name cut before its first "/", with the track's
// integer id written as its exact decimal digits.
void read_tracks(const QJsonDocument &reply, song_list_map &into);

// Stores each song's whole name of a song reply, mapped to the id as typed. Songs read before
// a bad element stay stored.
void read_songs(const QJsonDocument &reply, const QString &song_id, song_list_map &into);

// A track's name up to, not including, its first "/".
QString cut_track_name(const QString &name);
