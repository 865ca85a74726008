#include "figures.h"
#include "report.h"

#include <chrono>

void figure_far_away(bench_world &world)
{
    const song_set &set = world.far_songs;
    const settings &config = world.config;
    world.service.delay_replies(config.far_delay);
    world.service.throttle(config.far_rate);
    const paired_runs runs = compare_with_curl(world, set, QStringLiteral("figure 9"), true);
    world.service.throttle(0);
    world.service.delay_replies(std::chrono::milliseconds(0));
    remove_folder(runs.kept_run);

    const double at_once = runs.ratio_to(runs.curl_at_once);
    const double one_at_a_time = runs.ratio();
    print_figure(
        QStringLiteral("figure 9, a far-away service: %1 x curl %2 at once (goal at most "
                       "1.05): %3; %4 x curl one at a time (goal at most 0.32): %5; "
                       "medians of the ratios of %6 rounds of runs of %7 songs of %8 KiB, "
                       "every reply %9 ms after its request, each resolver connection "
                       "at %10 KiB/s, medians program %11 s, curl + sync %12 s at once, "
                       "%13 s one at a time")
            .arg(fixed(at_once, 3))
            .arg(songs_at_once)
            .arg(verdict(at_once <= 1.05), fixed(one_at_a_time, 3), verdict(one_at_a_time <= 0.32))
            .arg(runs.program.size())
            .arg(set.songs)
            .arg(set.song_bytes / kib)
            .arg(config.far_delay.count())
            .arg(config.far_rate / kib)
            .arg(fixed(median(runs.program), 3), fixed(median(runs.curl_at_once), 3),
                 fixed(median(runs.curl), 3)));
}
