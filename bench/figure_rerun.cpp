/*
 * Runs the playlist again in the folder where an earlier run saved it, and judges that nothing is
 * asked of the service again and that little time is spent. The requests are differences of the
 * service's running counters, taken around all the runs together. The folder must still exist on
 * entry and is removed before the return.
 */
#include "figures.h"
#include "report.h"
#include "window_run.h"

void figure_rerun(bench_world &world, const paired_runs &first)
{
    enter(world.app, first.kept_run);
    const bench_services &service = world.service;
    // The counters may already hold requests of earlier figures, so only the rise from here on is
    // used.
    const std::size_t resolver_before = service.resolver_requests();
    const std::size_t covers_before = service.cover_requests();
    const std::size_t lyrics_before = service.lyric_requests();
    std::vector<double> times;
    for (int run = 0; run < world.config.runs; ++run) {
        note(QStringLiteral("figure 4: run %1 of %2").arg(run + 1).arg(world.config.runs));
        times.push_back(
            timed_run(world.app, world.app.playlist_entry(), world.playlist_songs.playlist));
    }
    const std::size_t resolver = service.resolver_requests() - resolver_before;
    const std::size_t covers = service.cover_requests() - covers_before;
    const std::size_t lyrics = service.lyric_requests() - lyrics_before;
    // The re-runs must leave the saved songs as they were; the check reads the folder, so it comes
    // before the removal.
    world.check_songs(world.playlist_songs, world.playlist_songs.folder_in(first.kept_run));
    remove_folder(first.kept_run);

    const song_set &set = world.playlist_songs;
    int instrumentals = 0;
    for (int index = 0; index < set.songs; ++index)
        instrumentals += set.instrumental(index) ? 1 : 0;
    // In percent of the first run's median: 0.05 s against 4 s is 1.25.
    const double share = median(times) / median(first.program) * 100;
    // The counts are sums over the runs, so a single request in any of them misses the goal,
    // however short the runs were.
    const bool met = resolver == 0 && covers == 0 && lyrics == 0 && share <= 2;
    print_figure(QStringLiteral("figure 4, re-run: %1 resolver, %2 cover and %3 lyric requests "
                                "(goal 0), %4 % of figure 1's run (goal at most 2 %): %5; the "
                                "requests of all %6 runs, of %7 songs on disk, %8 of them "
                                "instrumentals without lyrics at the service; median %9 ms")
                     .arg(resolver)
                     .arg(covers)
                     .arg(lyrics)
                     .arg(fixed(share, 2), verdict(met))
                     .arg(world.config.runs)
                     .arg(set.songs)
                     .arg(instrumentals)
                     .arg(fixed(median(times) * 1000, 1)));
}
