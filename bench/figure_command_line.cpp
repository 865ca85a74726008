/*
 * Times the command line program against curl on the same playlist, in pairs of runs, and prints
 * the median of their ratios. Each run gets a fresh folder, which is checked and removed once its
 * time is taken, so a run that left songs out throws instead of counting as fast.
 */
#include "figures.h"
#include "report.h"
#include "tools.h"

#include <QElapsedTimer>

#include <unistd.h>

void figure_command_line(bench_world &world)
{
    const song_set &set = world.playlist_songs;
    const services endpoints = world.service.endpoints();
    const QStringList arguments{
        QString::number(endpoints.music.port), QString::number(endpoints.resolver.port),
        QString::fromStdString(endpoints.ca_file), QStringLiteral("--quiet"), set.playlist};
    // The rate stays in the shared services from figure to figure, so it is set here and not taken
    // for granted.
    world.service.throttle(0);
    std::vector<double> program;
    std::vector<double> curl;
    for (int pair = 0; pair < world.config.runs; ++pair) {
        const QString program_root = world.folder(QStringLiteral("figure 1c program %1").arg(pair));
        const QString curl_root = world.folder(QStringLiteral("figure 1c curl %1").arg(pair));
        // The whole process, from its start to its exit: what a script waits for.
        const auto program_run = [&] {
            // The folder is made and earlier writes are flushed before the clock starts; otherwise
            // the run's own sync could pay for them.
            make_folder_at(program_root);
            ::sync();
            QElapsedTimer clock;
            clock.start();
            run_tool(QStringLiteral(COMMAND_LINE_RUNS), arguments, program_root);
            program.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
            // The program saves into a folder of the playlist's own below the root, whereas curl
            // writes straight into its root.
            world.check_songs(set, set.folder_in(program_root));
            remove_folder(program_root);
        };
        const auto curl_run = [&] {
            make_folder_at(curl_root);
            ::sync();
            curl.push_back(world.curl_run(set, curl_root));
            world.check_songs(set, curl_root);
            remove_folder(curl_root);
        };
        // Which goes first alternates, as in figure 1.
        if (pair % 2 == 0) {
            program_run();
            curl_run();
        } else {
            curl_run();
            program_run();
        }
        note(QStringLiteral("figure 1c: command line %1 s, curl + sync %2 s")
                 .arg(fixed(program.back(), 3), fixed(curl.back(), 3)));
    }
    // Ratios are taken within a pair, so a slow spell that hits both runs largely cancels out. 2.0
    // s against 2.5 s gives 0.8, and below 1 the program is the faster.
    std::vector<double> ratios;
    for (std::size_t pair = 0; pair < program.size(); ++pair)
        ratios.push_back(program[pair] / curl[pair]);
    const double ratio = median(ratios);
    print_figure(QStringLiteral("figure 1c, throughput of the command line: %1 x curl (goal at "
                                "most 1.00): %2; median of the ratios of %3 pairs of runs of %4 "
                                "songs of %5 KiB, medians command line %6 s, curl + sync %7 s")
                     .arg(fixed(ratio, 3), verdict(ratio <= 1.00))
                     .arg(program.size())
                     .arg(set.songs)
                     .arg(set.song_bytes / kib)
                     .arg(fixed(median(program), 3), fixed(median(curl), 3)));
}
