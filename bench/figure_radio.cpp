/*
 * Times the program against curl on the same radio, round by round, and prints one line of medians
 * for the two. Each round adds one program run and one curl run to shared vectors, so after both
 * have run the last elements are that round's pair, whichever went first. Request counts are
 * differences of the service's counters around a run. Every run gets a folder of its own, starts
 * after a sync and removes the folder when done.
 */
#include "figures.h"
#include "report.h"
#include "window_run.h"

#include <algorithm>

#include <unistd.h>

namespace {

// The vectors run in step: element i of each belongs to round i, since each round appends once to
// every one of them.
struct radio_runs {
    std::vector<double> program;
    std::vector<double> curl_at_once;
    std::vector<std::size_t> covers;  // requests the image host saw in each program run
    std::vector<std::size_t> lyrics;  // lyric requests of each program run
    std::vector<std::size_t> lookups; // requests the music service saw in each program run
};

void program_run(bench_world &world, const QString &root, radio_runs &runs)
{
    const radio_set &radio = world.radio_programs;
    enter(world.app, root);
    ::sync();
    // The sync above comes before the clock starts, so that writes left by an earlier run are not
    // charged to this one.
    bench_services &service = world.service;
    // The counters are not reset between runs, so a run's share is the difference: 40 before and
    // 47 after gives 7.
    const std::size_t covers_before = service.cover_requests();
    const std::size_t lyrics_before = service.lyric_requests();
    const std::size_t music_before = service.music_requests();
    runs.program.push_back(timed_run(world.app, world.app.playlist_entry(), radio.link()));
    runs.covers.push_back(service.cover_requests() - covers_before);
    runs.lyrics.push_back(service.lyric_requests() - lyrics_before);
    runs.lookups.push_back(service.music_requests() - music_before);
    // Checked once the time and counts are taken, so that reading the files adds nothing to them,
    // and before the folder holding them is removed.
    world.check_programs(radio, radio.folder_in(root));
    remove_folder(root);
}

void curl_run(bench_world &world, const QString &root, radio_runs &runs)
{
    make_folder_at(root);
    ::sync();
    runs.curl_at_once.push_back(world.curl_run(world.radio_programs, root, curl_way::at_once));
    remove_folder(root);
}

} // namespace

void figure_radio(bench_world &world)
{
    const radio_set &radio = world.radio_programs;
    // The figures share one service, so the rate is set here and not taken over from an earlier
    // figure.
    world.service.throttle(0);
    radio_runs runs;
    std::vector<double> ratios;
    for (int round = 0; round < world.config.runs; ++round) {
        const QString program_root =
            world.folder(QStringLiteral("figure 13 program %1").arg(round));
        const QString curl_root = world.folder(QStringLiteral("figure 13 curl %1").arg(round));
        // Which goes first alternates, so that neither always follows the other's writes.
        if (round % 2 == 0) {
            program_run(world, program_root, runs);
            curl_run(world, curl_root, runs);
        } else {
            curl_run(world, curl_root, runs);
            program_run(world, program_root, runs);
        }
        // Dividing within a round pairs runs made under like conditions: 2.1 s against 2.0 s gives
        // 1.05. The figure is the median of these ratios, which can differ from the ratio of the
        // two medians.
        ratios.push_back(runs.program.back() / runs.curl_at_once.back());
        note(QStringLiteral("figure 13: program %1 s (%2 music-service requests, %3 covers, %4 "
                            "lyrics), %5 %6 s")
                 .arg(fixed(runs.program.back(), 3))
                 .arg(runs.lookups.back())
                 .arg(runs.covers.back())
                 .arg(runs.lyrics.back())
                 .arg(curl_at_once_yardstick(), fixed(runs.curl_at_once.back(), 3)));
    }
    // The worst run is judged, not the median: a single run with a lyric request misses the goal.
    // There must be at least one round, or there is no element to read.
    const std::size_t most_lyrics = *std::max_element(runs.lyrics.begin(), runs.lyrics.end());
    print_figure(QStringLiteral("figure 13, a radio: %1; medians of the ratios of %2 rounds of "
                                "runs of a radio of %3 programs of %4 KiB in one page, %5 covers, "
                                "by its link: medians program %6 s, curl + sync %7 s; at most "
                                "%8 lyric requests in a run (goal 0): %9")
                     .arg(against(median(ratios), curl_at_once_yardstick(), 1.05))
                     .arg(runs.program.size())
                     .arg(radio.programs)
                     .arg(radio.program_bytes / kib)
                     .arg(radio.groups())
                     .arg(fixed(median(runs.program), 3), fixed(median(runs.curl_at_once), 3))
                     .arg(most_lyrics)
                     .arg(verdict(most_lyrics == 0)));
}
