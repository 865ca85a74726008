#include "figures.h"
#include "report.h"
#include "tools.h"
#include "window_run.h"

#include <QDir>
#include <QElapsedTimer>

#include <stdexcept>
#include <vector>

namespace {

// curl's exit code for a body that ended before its declared length.
constexpr int curl_partial_file = 18;

struct cut_run {
    double seconds = 0;
    qint64 fetched = 0; // of the program's bytes, every answer's
};

cut_run program_run(bench_world &world, app_under_test &app, const QString &root,
                    std::uint64_t song, qint64 cut)
{
    const qint64 sent_before = world.service.audio_bytes_sent();
    world.service.cut_next(song, cut);
    enter(app, root);
    cut_run run;
    run.seconds = timed_run(app, app.song_entry(), QString::number(song));
    run.fetched = world.service.audio_bytes_sent() - sent_before;
    if (!world.audio.holds(QDir(root).filePath(QStringLiteral("网易云音乐/big song.mp3")), song,
                           world.config.cut_bytes))
        throw std::runtime_error("the program of figure 15 was not saved whole");
    return run;
}

// curl cut off, then asked to go on where its file stops, and the file synced: what a user of
// curl types for a long download on a line that drops.
cut_run curl_run(bench_world &world, const QString &root, std::uint64_t song, qint64 cut)
{
    make_folder_at(root);
    const qint64 sent_before = world.service.audio_bytes_sent();
    world.service.cut_next(song, cut);
    const QString file = QStringLiteral("big song.mp3");
    const QStringList common{
        QStringLiteral("--silent"), QStringLiteral("--fail"),
        QStringLiteral("--cacert"), QString::fromStdString(test_cert("ca.pem")),
        QStringLiteral("--output"), file};
    const QString url = world.service.audio_url(song);
    QElapsedTimer clock;
    clock.start();
    if (tool_exit_code(world.curl, QStringList(common) << url, root) != curl_partial_file)
        throw std::runtime_error("curl's transfer of figure 15 was not cut off");
    run_tool(world.curl,
             QStringList(common) << QStringLiteral("--continue-at") << QStringLiteral("-") << url,
             root);
    run_tool(world.sync, {file, QStringLiteral(".")}, root);
    cut_run run;
    run.seconds = seconds(clock);
    run.fetched = world.service.audio_bytes_sent() - sent_before;
    if (!world.audio.holds(QDir(root).filePath(file), song, world.config.cut_bytes))
        throw std::runtime_error("curl did not save the program of figure 15 whole");
    return run;
}

} // namespace

void figure_cut_transfer(bench_world &world)
{
    const qint64 bytes = world.config.cut_bytes;
    const std::uint64_t song = single_song_id(bytes);
    const qint64 cut = bytes / 10 * 9;
    std::vector<double> program_times;
    std::vector<double> curl_times;
    std::vector<double> fetched;
    std::vector<double> ratios;
    // A window of its own, as the figures before leave theirs, with the waits before a try
    // again that the other figures' runs have.
    app_under_test app(world.service.endpoints());
    for (int pair = 0; pair < world.config.runs; ++pair) {
        note(QStringLiteral("figure 15: pair %1 of %2").arg(pair + 1).arg(world.config.runs));
        const QString program_root = world.folder(QStringLiteral("figure 15 program"));
        const QString curl_root = world.folder(QStringLiteral("figure 15 curl"));
        // In turn first, so that neither always finds the page cache as the other left it.
        cut_run program;
        cut_run curl;
        if (pair % 2 == 0) {
            program = program_run(world, app, program_root, song, cut);
            curl = curl_run(world, curl_root, song, cut);
        } else {
            curl = curl_run(world, curl_root, song, cut);
            program = program_run(world, app, program_root, song, cut);
        }
        remove_folder(program_root);
        remove_folder(curl_root);
        program_times.push_back(program.seconds);
        curl_times.push_back(curl.seconds);
        fetched.push_back(static_cast<double>(program.fetched) / static_cast<double>(bytes));
        ratios.push_back(program.seconds / curl.seconds);
    }
    print_figure(QStringLiteral("figure 15, a transfer cut off at 90 %: bytes fetched %1; time %2; "
                                "medians of %3 pairs of runs of one program of %4 MiB, program "
                                "%5 s, curl + curl -C - + sync %6 s")
                     .arg(against(median(fetched), QStringLiteral("its size"), 1.02),
                          against(median(ratios), QStringLiteral("curl -C -"), 1.05))
                     .arg(world.config.runs)
                     .arg(bytes / mib)
                     .arg(fixed(median(program_times), 3), fixed(median(curl_times), 3)));
}
