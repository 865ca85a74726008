#pragma once

#include "downloading/net/transfer_set.h"

#include <QtGlobal>

#include <chrono>
#include <set>

constexpr qint64 kib = 1024;
constexpr qint64 mib = 1024 * kib;

// As many songs as the program has in transfer at once, the program's own number, and as many
// as curl's parallel yardstick fetches at once.
constexpr int songs_at_once = transfers_at_once;

// The figures that can be measured alone: 1 brings 1b and 3, 4 brings 1, 8 brings 8b.
inline const std::set<int> measured_figures{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Sizes and counts of one benchmark run. The defaults are those the figures' goals are set for;
// the smoke run makes them tiny.
struct settings {
    int songs = 50;
    qint64 song_bytes = 4 * mib;
    int runs = 5;
    qint64 mid_bytes = 64 * mib;
    qint64 big_bytes = 256 * mib;
    int tracks = 100'000;
    int startup_runs = 20;
    int small_songs = 1000;
    qint64 small_bytes = 16 * kib;
    qint64 live_bytes = 64 * mib;
    // What a throttled connection carries a second: a line slower than the disk.
    qint64 rate = 20 * mib;
    // What every sync of a song's files waits beyond its own time in figure 8b: a slow device.
    std::chrono::milliseconds slow_sync{400};
    // Figure 9's far-away service: every reply waits this long after its request, and each of
    // the resolver's connections carries at most far_rate a second.
    int far_songs = 24;
    qint64 far_bytes = 1 * mib;
    std::chrono::milliseconds far_delay{150};
    qint64 far_rate = 1 * mib;
    // Figure 10's playlist, against a music service that rations its answers.
    int strict_songs = 300;
    qint64 strict_bytes = 16 * kib;
    // Figure 11's playlist, one song in failing_every of it with lyrics that always fail.
    int failing_songs = 2000;
    qint64 failing_bytes = 3 * kib;
    int failing_every = 500;
    // Figure 12's playlist, as long as a listener's library, one song in failing_every of it
    // with lyrics that always fail, on a disk whose every sync takes this much longer.
    int long_run_songs = 10'000;
    qint64 long_run_bytes = 3 * kib;
    std::chrono::milliseconds long_run_sync{5};
    // Figure 13's radio, its programs all in one page of the service's.
    int radio_programs = 500;
    qint64 radio_bytes = 4 * mib;
    // Figure 14's library: its songs in so many playlists of one creator, against the same songs
    // as that creator's one playlist.
    int library_playlists = 40;
    int library_songs = 1000;
    qint64 library_bytes = 4 * mib;
    // Figure 15's program, an hour of talk, cut off once at 90 %.
    qint64 cut_bytes = 200 * mib;
    // The figures to measure, all when empty.
    std::set<int> figures;

    bool wants(int figure) const { return figures.empty() || figures.contains(figure); }
};
