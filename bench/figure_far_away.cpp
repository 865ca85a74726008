/*
 * Compares whole runs of the program with curl while the shared service answers late and sends
 * slowly. Both settings belong to the one service in the world, so they are made before the paired
 * runs and undone straight after them, ahead of the printing.
 */
#include "figures.h"
#include "report.h"

#include <chrono>

void figure_far_away(bench_world &world)
{
    const song_set &set = world.far_songs;
    const settings &config = world.config;
    world.service.delay_replies(config.far_delay);
    world.service.throttle(config.far_rate);
    const paired_runs runs = compare_with_curl(world, set, QStringLiteral("figure 9"));
    // Zero lifts the limit; left in place, it would carry over to whatever is measured next in the
    // same world.
    world.service.throttle(0);
    world.service.delay_replies(std::chrono::milliseconds(0));
    remove_folder(runs.kept_run);

    print_figure(
        QStringLiteral("figure 9, a far-away service: %1; %2; medians of the ratios of %3 "
                       "rounds of runs of %4 songs of %5 KiB, every reply %6 ms after its "
                       "request, each resolver connection at %7 KiB/s, medians program %8 s, "
                       "curl + sync %9 s at once, %10 s one at a time")
            .arg(against(runs.ratio_to(runs.curl_at_once), curl_at_once_yardstick(), 1.05),
                 against(runs.ratio(), QStringLiteral("curl one at a time"), 0.32))
            .arg(runs.program.size())
            .arg(set.songs)
            .arg(set.song_bytes / kib)
            .arg(config.far_delay.count())
            .arg(config.far_rate / kib)
            .arg(fixed(median(runs.program), 3), fixed(median(runs.curl_at_once), 3),
                 fixed(median(runs.curl), 3)));
}
