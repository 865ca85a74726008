#pragma once

#include <QString>

// The typed ID as it goes into a query: as typed, except what an address cannot carry (spaces,
// controls, "#", non-ASCII), which is percent-encoded as UTF-8.
QString query_text(const QString &typed);

// Path and query of the requests of a run, after the service's origin.
QString playlist_query(const QString &playlist_id);
QString song_query(const QString &song_id);
QString resolver_query(const QString &song_id);
// The music service's own address of a song's audio, used when no resolver is chosen.
QString media_query(const QString &song_id);
// All track ids of a playlist.
QString playlist_track_ids_query(const QString &playlist_id);
