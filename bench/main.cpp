/*
 * Reads the command line into settings, checks that the disk has room, and measures the chosen
 * figures one after another in a temporary work folder. A bad option, a full disk or a failing
 * figure throws, and main turns the exception into a message on stderr and exit code 1. The
 * settings are complete before the folder is made, and the room is checked before the first figure
 * runs. All figures share one bench_world, so their order matters.
 */
#include "bench_world.h"
#include "figures.h"
#include "settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// Works in two passes: first every option is declared with its default, then, after the parser has
// processed the arguments, each is read back, checked and converted. Sizes are in KiB on the
// command line and in bytes in the settings, so 4096 is stored as 4194304.
settings parse_settings(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Measures the program against curl, plain parsing and a bare Qt program."));
    parser.addHelpOption();
    // Default values come from a default-constructed settings, so that the help and a run without
    // options agree with it.
    const settings defaults;
    // Declares a numeric option and returns it, as the returned option is the key its value is
    // read by later. The default is kept as text and goes through the same check as a given value.
    // It must therefore be in the option's own unit, which is why byte sizes are divided by kib in
    // the calls: a default under 1 KiB would become 0 and be refused.
    const auto number = [&](const char *name, const char *what, qint64 value) {
        QCommandLineOption option(QString::fromLatin1(name), QString::fromLatin1(what),
                                  QStringLiteral("n"), QString::number(value));
        parser.addOption(option);
        return option;
    };
    const QCommandLineOption songs =
        number("songs", "songs of the playlist of figures 1 and 1b", defaults.songs);
    const QCommandLineOption song_kib =
        number("song-kib", "size of each of those songs in KiB", defaults.song_bytes / kib);
    const QCommandLineOption runs =
        number("runs", "runs or pairs of runs to take the median of", defaults.runs);
    const QCommandLineOption mid_kib =
        number("mid-kib", "size of figure 2's smaller song in KiB", defaults.mid_bytes / kib);
    const QCommandLineOption big_kib =
        number("big-kib", "size of figure 2's larger song, and of its songs at once, in KiB",
               defaults.big_bytes / kib);
    const QCommandLineOption tracks =
        number("tracks", "tracks of the large playlist (and twice as many)", defaults.tracks);
    const QCommandLineOption startup_runs =
        number("startup-runs", "launches of each program", defaults.startup_runs);
    const QCommandLineOption small_songs =
        number("small-songs", "songs of the playlist of figure 7", defaults.small_songs);
    const QCommandLineOption small_kib =
        number("small-kib", "size of each of those songs in KiB", defaults.small_bytes / kib);
    const QCommandLineOption live_kib =
        number("live-kib", "size of figure 8's song in KiB", defaults.live_bytes / kib);
    const QCommandLineOption rate_kib =
        number("rate-kib", "KiB a second of the throttled resolver (figures 1b and 8)",
               defaults.rate / kib);
    const QCommandLineOption slow_sync_ms =
        number("slow-sync-ms", "what each sync waits beyond its own time in figure 8b, in ms",
               defaults.slow_sync.count());
    const QCommandLineOption far_songs =
        number("far-songs", "songs of the playlist of figure 9", defaults.far_songs);
    const QCommandLineOption far_kib =
        number("far-kib", "size of each of those songs in KiB", defaults.far_bytes / kib);
    const QCommandLineOption far_delay_ms =
        number("far-delay-ms", "how long after its request each reply of figure 9 leaves, in ms",
               defaults.far_delay.count());
    const QCommandLineOption far_rate_kib =
        number("far-rate-kib", "KiB a second of each resolver connection in figure 9",
               defaults.far_rate / kib);
    const QCommandLineOption strict_songs =
        number("strict-songs", "songs of the playlist of figure 10", defaults.strict_songs);
    const QCommandLineOption strict_kib =
        number("strict-kib", "size of each of those songs in KiB", defaults.strict_bytes / kib);
    const QCommandLineOption failing_songs =
        number("failing-songs", "songs of the playlists of figure 11", defaults.failing_songs);
    const QCommandLineOption failing_kib =
        number("failing-kib", "size of each of those songs in KiB", defaults.failing_bytes / kib);
    const QCommandLineOption failing_every =
        number("failing-every", "one song in this many of figure 11 has lyrics that fail",
               defaults.failing_every);
    const QCommandLineOption long_run_songs =
        number("long-run-songs", "songs of the playlist of figure 12", defaults.long_run_songs);
    const QCommandLineOption long_run_kib =
        number("long-run-kib", "size of each of those songs in KiB", defaults.long_run_bytes / kib);
    const QCommandLineOption long_run_sync_ms =
        number("long-run-sync-ms", "what each sync waits beyond its own time in figure 12, in ms",
               defaults.long_run_sync.count());
    const QCommandLineOption radio_programs =
        number("radio-programs", "programs of the radio of figure 13", defaults.radio_programs);
    const QCommandLineOption radio_kib =
        number("radio-kib", "size of each of those programs in KiB", defaults.radio_bytes / kib);
    const QCommandLineOption library_playlists = number(
        "library-playlists", "playlists of the library of figure 14", defaults.library_playlists);
    const QCommandLineOption library_songs = number(
        "library-songs", "songs of that library, as many in each playlist", defaults.library_songs);
    const QCommandLineOption library_kib =
        number("library-kib", "size of each of those songs in KiB", defaults.library_bytes / kib);
    const QCommandLineOption cut_kib =
        number("cut-kib", "size of figure 15's program in KiB", defaults.cut_bytes / kib);
    // This one has no default: when it is not given, its value is empty, the loop at the end adds
    // nothing and the set of figures stays empty.
    const QCommandLineOption only(
        QStringLiteral("figures"),
        QStringLiteral("the figures to measure, comma-separated, all unless given: 1 (with 1b, "
                       "1c and 3), 2, 4 (with 1), 5, 6, 7, 8 (with 8b), 9, 10, 11, 12, 13, 14, 15"),
        QStringLiteral("list"));
    parser.addOption(only);
    // Ends the process itself on --help or an unknown option, so nothing after it runs then. The
    // values can be read only from here on.
    parser.process(application);

    // Reads a declared option as a whole number above zero. "0", "-3", "2.5" and "ten" all throw,
    // with the option's name in the message, so counts and sizes of zero do not reach the figures
    // from here.
    const auto positive = [&](const QCommandLineOption &option) {
        bool ok = false;
        const qint64 value = parser.value(option).toLongLong(&ok);
        if (!ok || value <= 0)
            throw std::runtime_error("--" + option.names().constFirst().toStdString() +
                                     " takes a positive number");
        return value;
    };
    settings config;
    config.songs = static_cast<int>(positive(songs));
    config.song_bytes = positive(song_kib) * kib;
    config.runs = static_cast<int>(positive(runs));
    config.mid_bytes = positive(mid_kib) * kib;
    config.big_bytes = positive(big_kib) * kib;
    config.tracks = static_cast<int>(positive(tracks));
    config.startup_runs = static_cast<int>(positive(startup_runs));
    config.small_songs = static_cast<int>(positive(small_songs));
    config.small_bytes = positive(small_kib) * kib;
    config.live_bytes = positive(live_kib) * kib;
    config.rate = positive(rate_kib) * kib;
    config.slow_sync = std::chrono::milliseconds(positive(slow_sync_ms));
    config.far_songs = static_cast<int>(positive(far_songs));
    config.far_bytes = positive(far_kib) * kib;
    config.far_delay = std::chrono::milliseconds(positive(far_delay_ms));
    config.far_rate = positive(far_rate_kib) * kib;
    config.strict_songs = static_cast<int>(positive(strict_songs));
    config.strict_bytes = positive(strict_kib) * kib;
    config.failing_songs = static_cast<int>(positive(failing_songs));
    config.failing_bytes = positive(failing_kib) * kib;
    config.failing_every = static_cast<int>(positive(failing_every));
    config.long_run_songs = static_cast<int>(positive(long_run_songs));
    config.long_run_bytes = positive(long_run_kib) * kib;
    config.long_run_sync = std::chrono::milliseconds(positive(long_run_sync_ms));
    config.radio_programs = static_cast<int>(positive(radio_programs));
    config.radio_bytes = positive(radio_kib) * kib;
    config.library_playlists = static_cast<int>(positive(library_playlists));
    config.library_songs = static_cast<int>(positive(library_songs));
    config.library_bytes = positive(library_kib) * kib;
    // Each playlist gets the integer quotient of songs by playlists, so a remainder would drop
    // songs: 100 songs in 3 playlists would give 33 each and leave one out.
    if (config.library_songs % config.library_playlists != 0)
        throw std::runtime_error("--library-songs takes a multiple of --library-playlists");
    config.cut_bytes = positive(cut_kib) * kib;
    // Empty parts are skipped and spaces trimmed, so "1, 9,,13" gives 1, 9 and 13.
    for (const QString &figure : parser.value(only).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = figure.trimmed().toInt(&ok);
        // Only plain numbers pass: "1b" fails to convert and is refused, as the lettered figures
        // are measured along with their number.
        if (!ok || !measured_figures.contains(number))
            throw std::runtime_error("--figures takes the numbers of its help, not " +
                                     figure.toStdString());
        config.figures.insert(number);
    }
    return config;
}

// Throws unless the work folder's disk can hold the largest need of any one figure plus 64 MiB to
// spare. The largest is enough, not the sum, because the figures run in turn. Every figure counts
// here, chosen or not, so a large size given for a figure that is left out can still stop the
// benchmark. With 10 songs, the first term is twenty times a song's size with its additions.
void check_room(const QString &folder, const settings &config)
{
    // Two runs' songs lie on disk at once (the kept run and the next), or one run's.
    const qint64 needed =
        std::max({2 * (config.song_bytes + most_added_per_song) * config.songs,
                  2 * (config.small_bytes + most_added_per_song) * config.small_songs,
                  (config.big_bytes + most_added_per_song) * songs_at_once,
                  (config.far_bytes + most_added_per_song) * config.far_songs,
                  (config.strict_bytes + most_added_per_song) * config.strict_songs,
                  (config.failing_bytes + most_added_per_song) * config.failing_songs,
                  (config.long_run_bytes + most_added_per_song) * config.long_run_songs,
                  (config.radio_bytes + most_added_per_song) * config.radio_programs,
                  (config.library_bytes + most_added_per_song) * config.library_songs,
                  config.mid_bytes, config.live_bytes, config.cut_bytes}) +
        64 * mib;
    // What the current user may write, which can be less than all that is free. It is -1 if the
    // volume cannot be determined, and that too ends in the error below.
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    if (available < needed)
        throw std::runtime_error("needs " + std::to_string(needed / mib) + " MiB free in " +
                                 folder.toStdString() + ", has " + std::to_string(available / mib));
}

// Runs the chosen figures in a fixed order, whatever order they were given in. The world lives
// until this returns, so it is gone before main removes the work folder.
void measure(const settings &config, const QString &work)
{
    bench_world world(config, work);
    // First, before any other run has freed memory that a later run could reuse unseen.
    if (config.wants(2))
        figure_memory(world);
    // Figure 4 runs figure 1's playlist again over its last run, so asking for 4 alone still
    // measures figure 1 first. The connections are taken from those same runs and need no run of
    // their own; the command line is measured only when figure 1 itself is asked for.
    if (config.wants(1) || config.wants(4)) {
        const throughput_runs throughput = figure_throughput(world);
        figure_connections(throughput);
        if (config.wants(1))
            figure_command_line(world);
        // The last direct run's songs are still on disk here, and exactly one branch removes them:
        // the rerun does so when it has finished with them, and otherwise they are removed
        // directly. Left in place, they would take up room that the check did not count for the
        // later figures.
        if (config.wants(4))
            figure_rerun(world, throughput.direct);
        else
            remove_folder(throughput.direct.kept_run);
    }
    if (config.wants(5))
        figure_large_playlists(world);
    if (config.wants(6))
        figure_startup(world);
    if (config.wants(7))
        figure_per_song(world);
    if (config.wants(8))
        figure_liveness(world);
    if (config.wants(9))
        figure_far_away(world);
    if (config.wants(10))
        figure_strict_service(world);
    if (config.wants(11))
        figure_failing_lyrics(world);
    if (config.wants(12))
        figure_long_run_end(world);
    if (config.wants(13))
        figure_radio(world);
    if (config.wants(14))
        figure_library(world);
    if (config.wants(15))
        figure_cut_transfer(world);
}

} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display. It must be set before the QApplication is made,
    // which picks its platform then; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication application(argc, argv);
    // Taken before any figure can change the process's current folder. It also makes the work
    // folder's path absolute, so that the path stays good after such a change.
    const QString started_in = QDir::currentPath();
    try {
        // Parsed before the work folder is made, so a mistaken option leaves nothing on the disk.
        const settings config = parse_settings(application);
        // Songs go to the disk the benchmark is started on; all of it is removed at the end.
        const QTemporaryDir work(
            QDir(started_in).filePath(QStringLiteral("melvoran-bench-XXXXXX")));
        // QTemporaryDir does not throw when it cannot make its folder, so the failure is turned
        // into an exception here.
        if (!work.isValid())
            throw std::runtime_error("cannot make a work folder in " + started_in.toStdString());
        check_room(work.path(), config);
        measure(config, work.path());
        // Goes back before the end of the block, where the work folder is removed, so that the
        // process is not standing in it.
        QDir::setCurrent(started_in);
    } catch (const std::exception &failure) {
        // Unwinding has already destroyed the work folder's object by now, so only the current
        // folder is left to restore.
        QDir::setCurrent(started_in);
        std::cerr << "melvoran_bench: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
