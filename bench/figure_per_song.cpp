/*
 * Times runs over many small songs, so that the fixed work for each song weighs heavily, and sets
 * them against curl run both ways. compare_with_curl does the measuring; the rest turns its times
 * into ratios and into a cost for one song.
 */
#include "figures.h"
#include "report.h"

void figure_per_song(bench_world &world)
{
    const song_set &set = world.small_songs;
    const paired_runs runs = compare_with_curl(world, set, QStringLiteral("figure 7"));
    remove_folder(runs.kept_run);

    // Judged twice: 1.1 is within the goal of 1.20 but prints "no" for the 1.00 beside it.
    const double ratio = runs.ratio();
    // Turns the seconds of a run into milliseconds a song: for 200 songs the factor is 5, so a run
    // of 0.8 s is 4 ms a song.
    const double per_song = 1000.0 / set.songs;
    // The goal hoped for beyond the one set is told beside it.
    print_figure(QStringLiteral("figure 7, per-song cost: %1; at most 1.00: %2; %3; medians of "
                                "the ratios of %4 rounds of runs of %5 songs of %6 KiB, medians "
                                "program %7 s, curl + sync %8 s one at a time, %9 s at once "
                                "(%10 ms, %11 ms and %12 ms a song)")
                     .arg(against(ratio, QStringLiteral("curl"), 1.20),
                          ratio <= 1.00 ? QStringLiteral("yes") : QStringLiteral("no"),
                          against(runs.ratio_to(runs.curl_at_once), curl_at_once_yardstick(), 1.00))
                     .arg(runs.program.size())
                     .arg(set.songs)
                     .arg(set.song_bytes / kib)
                     .arg(fixed(median(runs.program), 3), fixed(median(runs.curl), 3),
                          fixed(median(runs.curl_at_once), 3),
                          fixed(median(runs.program) * per_song, 2),
                          fixed(median(runs.curl) * per_song, 2),
                          fixed(median(runs.curl_at_once) * per_song, 2)));
}
