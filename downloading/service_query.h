#pragma once

#include <QString>

// The typed ID as it goes into a query: as typed, except what an address cannot carry (spaces,
// controls, "#", non-ASCII), which is percent-encoded as UTF-8.
QString query_text(const QString &typed);

// Path and query of the three requests of a run, after the service's origin.
QString playlist_query(const QString &playlist_id);
QString song_query(const QString &song_id);
QString resolver_query(const QString &song_id);
