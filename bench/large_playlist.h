#pragma once

#include <QString>

#include <string>

// A playlist whose tracks carry, as the service's do, more than the two fields the program
// reads: artists, album and a few more, some 400 bytes a track. Every tenth name has a "/".
std::string large_playlist(int tracks);

// The id the music service serves large_playlist(tracks) under.
QString large_playlist_id(int tracks);
