#include "figures.h"
#include "report.h"
#include "window_run.h"

void figure_rerun(bench_world &world, const paired_runs &first)
{
    enter(world.app, first.kept_run);
    const std::size_t requests_before = world.service.resolver_requests();
    std::vector<double> times;
    for (int run = 0; run < world.config.runs; ++run) {
        note(QStringLiteral("figure 4: run %1 of %2").arg(run + 1).arg(world.config.runs));
        times.push_back(
            timed_run(world.app, world.app.playlist_entry(), world.playlist_songs.playlist));
    }
    const std::size_t requests = world.service.resolver_requests() - requests_before;
    world.check_songs(world.playlist_songs, world.playlist_songs.folder_in(first.kept_run));
    remove_folder(first.kept_run);

    const double share = median(times) / median(first.program) * 100;
    const bool met = requests == 0 && share <= 2;
    print_figure(QStringLiteral("figure 4, re-run: %1 resolver requests (goal 0), %2 % of figure "
                                "1's run (goal at most 2 %): %3; median of %4 runs, %5 ms")
                     .arg(requests)
                     .arg(fixed(share, 2), verdict(met))
                     .arg(world.config.runs)
                     .arg(fixed(median(times) * 1000, 1)));
}
