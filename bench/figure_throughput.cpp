#include "figures.h"
#include "report.h"

namespace {

void print_throughput(const QString &heading, double goal, const paired_runs &runs,
                      const song_set &set)
{
    const double ratio = runs.ratio();
    print_figure(QStringLiteral("%1: %2 x curl (goal at most %3): %4; median of the ratios of "
                                "%5 pairs of runs of %6 songs of %7 KiB, medians program %8 s, "
                                "curl + sync %9 s")
                     .arg(heading, fixed(ratio, 3), fixed(goal, 2), verdict(ratio <= goal))
                     .arg(runs.program.size())
                     .arg(set.songs)
                     .arg(set.song_bytes / kib)
                     .arg(fixed(median(runs.program), 3), fixed(median(runs.curl), 3)));
}

} // namespace

throughput_runs figure_throughput(bench_world &world)
{
    throughput_runs runs;
    world.service.throttle(0);
    runs.direct = compare_with_curl(world, world.playlist_songs, QStringLiteral("figure 1"));
    print_throughput(QStringLiteral("figure 1, throughput"), 1.00, runs.direct,
                     world.playlist_songs);

    world.service.throttle(world.config.rate);
    runs.throttled = compare_with_curl(world, world.playlist_songs, QStringLiteral("figure 1b"));
    world.service.throttle(0);
    remove_folder(runs.throttled.kept_run);
    print_throughput(QStringLiteral("figure 1b, throughput at %1 MiB/s")
                         .arg(fixed(static_cast<double>(world.config.rate) / mib, 1)),
                     1.03, runs.throttled, world.playlist_songs);
    return runs;
}
