#pragma once

#include "bench_world.h"
#include "paired_runs.h"

// One function per figure: each measures its figure and prints its line.

// Figure 1 on the loopback as fast as it goes, figure 1b with the resolver throttled.
struct throughput_runs {
    paired_runs direct;
    paired_runs throttled;
};

void figure_memory(bench_world &world);
throughput_runs figure_throughput(bench_world &world);
void figure_connections(const throughput_runs &throughput);
// Figure 1c: figure 1's playlist saved by the command line, each run a process of its own from
// its start to its exit, against curl + sync.
void figure_command_line(bench_world &world);
// Runs figure 1's playlist again where its last run saved it, and removes that run.
void figure_rerun(bench_world &world, const paired_runs &first);
void figure_large_playlists(bench_world &world);
void figure_startup(bench_world &world);
void figure_per_song(bench_world &world);
// Figure 8, and 8b with every sync of a song's files slower.
void figure_liveness(bench_world &world);
// Figure 9: every reply late and the resolver's connections slow, against curl both ways.
void figure_far_away(bench_world &world);
// Figure 10: a music service that answers a few requests a second and locks out a client that
// keeps asking past its refusals.
void figure_strict_service(bench_world &world);
// Figure 11: a playlist with a few songs whose lyric request always fails, against the same
// without them.
void figure_failing_lyrics(bench_world &world);
// Figure 12: a long playlist with a few songs whose lyric request always fails, on a slow disk:
// how long after its last song the run ends.
void figure_long_run_end(bench_world &world);
// Figure 13: a radio of many programs in one page, by its link, against curl four at once.
void figure_radio(bench_world &world);
// Figure 14: a listener's library of playlists against the same songs as one playlist.
void figure_library(bench_world &world);
// Figure 15: a long program whose transfer is cut off once at 90 %, against curl -C - on the
// same cut: the bytes fetched and the time.
void figure_cut_transfer(bench_world &world);
