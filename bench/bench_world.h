#pragma once

#include "bench_services.h"
#include "generated_audio.h"
#include "library_set.h"
#include "radio_set.h"
#include "settings.h"
#include "song_set.h"
#include "support/app_under_test.h"

#include <QString>

#include <utility>
#include <vector>

// How curl fetches a run's files: one after another over one connection to each service, or up
// to songs_at_once beside one another (--parallel), each on a connection of its own meanwhile.
enum class curl_way { one_at_a_time, at_once };

// A file curl fetches: its address and the file it goes into.
using curl_fetch = std::pair<QString, QString>;

// What a run of a set left in a folder.
struct songs_found {
    int whole = 0;      // songs that lie whole in the folder
    int lyrics_due = 0; // songs with lyrics at the service
    int lyrics = 0;     // of those, the songs whose lyrics lie beside them
};

// What the figures share: their settings and songs, the fake services, the real window wired to
// them, curl and sync for the yardsticks, and a work folder on the disk the benchmark started on.
struct bench_world {
    bench_world(settings config, QString work_folder);

    QString folder(const QString &name) const;

    // Throws unless every song of the set lies whole in the folder, its lyrics beside it where
    // the service has lyrics for it.
    void check_songs(const song_set &set, const QString &where) const;
    songs_found find_songs(const song_set &set, const QString &where) const;
    // curl fetching what a run of the set fetches, every song, its album's cover once and its
    // lyrics, each into a file of its own in the folder; then each file and the folder synced to
    // disk: the durability the program gives its songs. The seconds it took.
    double curl_run(const song_set &set, const QString &into,
                    curl_way way = curl_way::one_at_a_time) const;
    // The same for a radio's run: each group's cover before its first program, and the programs.
    double curl_run(const radio_set &radio, const QString &into, curl_way way) const;
    // curl fetching the files in their order, then the files and the folder synced.
    double curl_run(const std::vector<curl_fetch> &fetches, const QString &into,
                    curl_way way) const;
    // Throws unless every program of the radio lies whole in the folder.
    void check_programs(const radio_set &radio, const QString &where) const;

    settings config;
    song_set playlist_songs;      // figure 1's
    song_set small_songs;         // figure 7's
    song_set big_songs;           // figure 2's, as many as are in transfer at once
    song_set far_songs;           // figure 9's
    song_set strict_songs;        // figure 10's
    song_set failing_lyric_songs; // figure 11's, and the same songs with every lyric answered
    song_set answered_lyric_songs;
    song_set long_run_songs;  // figure 12's
    radio_set radio_programs; // figure 13's
    library_set library;      // figure 14's, and its songs as one playlist
    generated_audio audio;
    bench_services service;
    app_under_test app;
    QString work;
    QString curl;
    QString sync;
};

void make_folder_at(const QString &where);
void remove_folder(const QString &where);
