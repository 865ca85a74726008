/*
 * Times the program's window against two ways of running curl on the same songs and gathers the
 * results round by round. Each round adds one entry to every vector of paired_runs, so equal
 * indexes belong to the same round, which ratio_to relies on. Songs are checked after the clock
 * has stopped, and only the program's last folder stays on disk for the caller.
 */
#include "paired_runs.h"

#include "report.h"
#include "window_run.h"

#include <unistd.h>

double paired_runs::ratio_to(const std::vector<double> &yardstick) const
{
    // Divides within each round before taking the median, so a slow spell of the machine that hits
    // both sides of a round mostly cancels out. Program times 2, 6, 3 over curl times 1, 2, 3 give
    // 2, 3, 1 and so 2, where the ratio of the medians would be 1.5. The yardstick needs an entry
    // for each program run.
    std::vector<double> ratios;
    for (std::size_t round = 0; round < program.size(); ++round)
        ratios.push_back(program[round] / yardstick[round]);
    return median(ratios);
}

QString curl_at_once_yardstick()
{
    return QStringLiteral("curl %1 at once").arg(songs_at_once);
}

namespace {

void program_run(bench_world &world, const song_set &set, const QString &root, paired_runs &runs)
{
    enter(world.app, root);
    ::sync();
    bench_services &service = world.service;
    // The service's counters run on across runs, so each run's share is the difference between two
    // readings.
    const long handshakes_before = service.resolver_handshakes();
    const std::size_t covers_before = service.cover_requests();
    const std::size_t lyrics_before = service.lyric_requests();
    runs.program.push_back(timed_run(world.app, world.app.playlist_entry(), set.playlist));
    runs.handshakes.push_back(service.resolver_handshakes() - handshakes_before);
    runs.covers.push_back(service.cover_requests() - covers_before);
    runs.lyrics.push_back(service.lyric_requests() - lyrics_before);
    world.check_songs(set, set.folder_in(root));
    // The previous run goes only after the new one has passed its check, and after enter() has
    // moved the current folder out of it. This is why check_room counts two runs.
    if (!runs.kept_run.isEmpty())
        remove_folder(runs.kept_run);
    runs.kept_run = root;
}

void curl_run(bench_world &world, const song_set &set, const QString &root, curl_way way,
              std::vector<double> &times)
{
    make_folder_at(root);
    ::sync();
    times.push_back(world.curl_run(set, root, way));
    world.check_songs(set, root);
    remove_folder(root);
}

} // namespace

paired_runs compare_with_curl(bench_world &world, const song_set &set, const QString &name)
{
    paired_runs runs;
    for (int round = 0; round < world.config.runs; ++round) {
        const QString program_root =
            world.folder(QStringLiteral("%1 program %2").arg(name).arg(round));
        const QString curl_root = world.folder(QStringLiteral("%1 curl %2").arg(name).arg(round));
        const auto one_at_a_time = [&] {
            curl_run(world, set, curl_root, curl_way::one_at_a_time, runs.curl);
        };
        const auto at_once = [&] {
            curl_run(world, set, curl_root, curl_way::at_once, runs.curl_at_once);
        };
        // Even rounds run program, at once, one at a time; odd rounds run exactly the reverse.
        if (round % 2 == 0) {
            program_run(world, set, program_root, runs);
            at_once();
            one_at_a_time();
        } else {
            one_at_a_time();
            at_once();
            program_run(world, set, program_root, runs);
        }
        note(QStringLiteral("%1: program %2 s (%3 covers, %4 lyrics, %5 resolver connections), "
                            "curl + sync %6 s, %7 at once %8 s")
                 .arg(name, fixed(runs.program.back(), 3))
                 .arg(runs.covers.back())
                 .arg(runs.lyrics.back())
                 .arg(runs.handshakes.back())
                 .arg(fixed(runs.curl.back(), 3))
                 .arg(songs_at_once)
                 .arg(fixed(runs.curl_at_once.back(), 3)));
    }
    return runs;
}
