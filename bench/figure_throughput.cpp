/*
 * Compares the program with curl on one playlist twice, first without a limit and then with the
 * service held to a set rate, and returns both sets of times for other figures to use. The first
 * comparison's folder stays on disk, since the re-run figure starts from it; the second's is
 * removed here.
 */
#include "figures.h"
#include "report.h"

namespace {

// The first goal is for the ratio to curl taking one song at a time, goal_at_once for the ratio to
// curl taking them at once.
void print_throughput(const QString &heading, double goal, double goal_at_once,
                      const paired_runs &runs, const song_set &set)
{
    print_figure(
        QStringLiteral("%1: %2; %3; medians of the ratios of %4 rounds of runs of %5 "
                       "songs of %6 KiB, medians program %7 s, curl + sync %8 s one at "
                       "a time, %9 s at once")
            .arg(heading, against(runs.ratio(), QStringLiteral("curl"), goal),
                 against(runs.ratio_to(runs.curl_at_once), curl_at_once_yardstick(), goal_at_once))
            .arg(runs.program.size())
            .arg(set.songs)
            .arg(set.song_bytes / kib)
            .arg(fixed(median(runs.program), 3), fixed(median(runs.curl), 3),
                 fixed(median(runs.curl_at_once), 3)));
}

} // namespace

throughput_runs figure_throughput(bench_world &world)
{
    throughput_runs runs;
    // Clears any limit still set, so that figure 1 does not depend on what ran before it.
    world.service.throttle(0);
    runs.direct = compare_with_curl(world, world.playlist_songs, QStringLiteral("figure 1"));
    print_throughput(QStringLiteral("figure 1, throughput"), 1.00, 1.00, runs.direct,
                     world.playlist_songs);

    world.service.throttle(world.config.rate);
    runs.throttled = compare_with_curl(world, world.playlist_songs, QStringLiteral("figure 1b"));
    world.service.throttle(0);
    remove_folder(runs.throttled.kept_run);
    print_throughput(QStringLiteral("figure 1b, throughput at %1 MiB/s")
                         .arg(fixed(static_cast<double>(world.config.rate) / mib, 1)),
                     1.03, 1.05, runs.throttled, world.playlist_songs);
    // Of the two kept folders only that of runs.direct can still be entered; the path in
    // runs.throttled names a removed one.
    return runs;
}
