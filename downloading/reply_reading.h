#pragma once

#include "downloading/song_list.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <stdexcept>

// The reply is not JSON at all: the service did not answer as the music API does.
class not_json_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field the lookup reads is missing or of the wrong kind.
class reply_field_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QJsonDocument parse_json_reply(const QByteArray &body);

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
