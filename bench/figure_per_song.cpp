#include "figures.h"
#include "report.h"

void figure_per_song(bench_world &world)
{
    const song_set &set = world.small_songs;
    const paired_runs runs = compare_with_curl(world, set, QStringLiteral("figure 7"));
    remove_folder(runs.kept_run);

    const double ratio = runs.ratio();
    const double per_song = 1000.0 / set.songs;
    // The goal hoped for beyond the one set is told beside it.
    print_figure(QStringLiteral("figure 7, per-song cost: %1 x curl (goal at most 1.20): %2; at "
                                "most 1.00: %10; median of the ratios of %3 pairs of runs of %4 "
                                "songs of %5 KiB, medians program %6 s, curl + sync %7 s (%8 ms "
                                "and %9 ms a song)")
                     .arg(fixed(ratio, 3), verdict(ratio <= 1.20))
                     .arg(runs.program.size())
                     .arg(set.songs)
                     .arg(set.song_bytes / kib)
                     .arg(fixed(median(runs.program), 3), fixed(median(runs.curl), 3),
                          fixed(median(runs.program) * per_song, 2),
                          fixed(median(runs.curl) * per_song, 2),
                          ratio <= 1.00 ? QStringLiteral("yes") : QStringLiteral("no")));
}
