#pragma once

#include <QString>

#include <string>

// A playlist whose tracks carry what the service's do: beside name and id the fields of a song's
// tag (artists, album with its picture and date, track and disc number) and a few the program
// does not read, some 400 bytes a track. Every tenth name has a "/".
std::string large_playlist(int tracks);

// The id the music service serves large_playlist(tracks) under.
QString large_playlist_id(int tracks);
