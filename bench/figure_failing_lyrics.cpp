/*
 * Times playlist runs in which some lyric requests fail every time against runs of a like set
 * whose lyrics are all answered. Each pair of runs gives one ratio, and the figure reports the
 * median ratio beside the worst counts over the pairs: the fewest songs and lyrics saved and the
 * most requests for failing lyrics. One window serves all the runs, each of which gets a root
 * folder of its own that is removed at its end.
 */
#include "figures.h"
#include "report.h"
#include "window_run.h"

#include <algorithm>

#include <unistd.h>

namespace {

struct lyric_run {
    // From moments.pressed on, not from the clock's start.
    double seconds = 0;
    songs_found found;
    std::size_t failing_asks = 0; // lyric requests of the songs whose lyrics always fail
    QString ended_with;
};

lyric_run run_of(bench_world &world, app_under_test &app, const song_set &set, const QString &root)
{
    // The folder is entered and all pending writes are flushed before the clock starts, so that
    // what the run before left to write does not slow this one.
    enter(app, root);
    ::sync();
    // The service's count keeps growing from run to run, so a run's own share is the difference
    // between two readings.
    const std::size_t asks_before = world.service.failing_lyric_requests();
    QElapsedTimer clock;
    clock.start();
    const run_moments moments = run_to_end(app, clock, app.playlist_entry(), set.playlist);
    // Read at once, before find_songs goes through the files. With pressed at 2 s, no done (a
    // negative value) and an end at 9.5 s, the run counts as 7.5 s.
    const qint64 ended = clock.nsecsElapsed();
    lyric_run run;
    // A run that did not come to 下载完成 is timed to its end.
    run.seconds =
        static_cast<double>((moments.done >= 0 ? moments.done : ended) - moments.pressed) / 1e9;
    // Counted, not checked: check_songs would throw at the first missing lyric file, which is just
    // what these runs are expected to leave. It has to come before the folder is removed.
    run.found = world.find_songs(set, set.folder_in(root));
    run.failing_asks = world.service.failing_lyric_requests() - asks_before;
    run.ended_with = moments.ended_with;
    remove_folder(root);
    return run;
}

} // namespace

void figure_failing_lyrics(bench_world &world)
{
    const song_set &failing = world.failing_lyric_songs;
    const song_set &answered = world.answered_lyric_songs;
    // The program's own waits, those a refused lyric request waits in a user's run.
    app_under_test app(world.service.endpoints_with_own_waits());
    std::vector<double> ratios;
    std::vector<double> failing_times;
    std::vector<double> answered_times;
    // The fewest of each over the runs.
    int fewest_lyrics = failing.songs;
    // Starts at the highest count possible, so that the first run's count replaces it or equals
    // it.
    int fewest_whole = failing.songs;
    int lyrics_due = 0;
    std::size_t most_asks = 0;
    QString ended_with;
    for (int pair = 0; pair < world.config.runs; ++pair) {
        const QString failing_root = world.folder(QStringLiteral("figure 11 failing %1").arg(pair));
        const QString answered_root =
            world.folder(QStringLiteral("figure 11 answered %1").arg(pair));
        lyric_run with;
        lyric_run without;
        // Which set goes first alternates, so that neither always gains from running second.
        if (pair % 2 == 0) {
            with = run_of(world, app, failing, failing_root);
            without = run_of(world, app, answered, answered_root);
        } else {
            without = run_of(world, app, answered, answered_root);
            with = run_of(world, app, failing, failing_root);
        }
        // Taken within the pair, so that a slow spell of the machine that lasts through both runs
        // largely cancels out.
        ratios.push_back(with.seconds / without.seconds);
        failing_times.push_back(with.seconds);
        answered_times.push_back(without.seconds);
        fewest_lyrics = std::min(fewest_lyrics, with.found.lyrics);
        fewest_whole = std::min(fewest_whole, with.found.whole);
        lyrics_due = with.found.lyrics_due;
        most_asks = std::max(most_asks, with.failing_asks);
        // Stays empty if all the runs with failing lyrics came to 下载完成; otherwise it holds the
        // ending of the last that did not.
        if (with.ended_with != u"下载完成")
            ended_with = with.ended_with;
        note(QStringLiteral("figure 11: with lyrics that fail %1 s (%2 of %3 songs saved whole, "
                            "%4 of %5 songs' lyrics, %6 requests for the failing lyrics, ended "
                            "in %7), without %8 s")
                 .arg(fixed(with.seconds, 3))
                 .arg(with.found.whole)
                 .arg(failing.songs)
                 .arg(with.found.lyrics)
                 .arg(with.found.lyrics_due)
                 .arg(with.failing_asks)
                 .arg(with.ended_with, fixed(without.seconds, 3)));
    }

    const double ratio = median(ratios);
    // The fewest over the runs, so a single lyric file missing in a single run fails the goal.
    const bool all_lyrics = fewest_lyrics == lyrics_due;
    const int failing_songs = failing.songs_with_failing_lyrics();
    // Each arg call fills the lowest-numbered places left, so the calls must keep the order of the
    // numbers. The songs' count fills %6 in both its places with one call.
    print_figure(
        QStringLiteral("figure 11, lyrics that fail: %1; %2 of the other %3 songs' lyrics in "
                       "the one run (goal all): %4; %5 of %6 songs saved whole; medians of the "
                       "ratios of %7 pairs of runs of %6 songs of %8 KiB, %9 of them with a "
                       "lyric request answered 503 every time, against the same songs with "
                       "every lyric answered: medians %10 s and %11 s; at most %12 requests for "
                       "the failing lyrics in a run%13")
            .arg(against(ratio, QStringLiteral("the same songs without them"), 1.10))
            .arg(fewest_lyrics)
            .arg(lyrics_due)
            .arg(verdict(all_lyrics))
            .arg(fewest_whole)
            .arg(failing.songs)
            .arg(world.config.runs)
            .arg(failing.song_bytes / kib)
            .arg(failing_songs)
            .arg(fixed(median(failing_times), 3), fixed(median(answered_times), 3))
            .arg(most_asks)
            .arg(ended_with.isEmpty() ? QString()
                                      : QStringLiteral("; a run ended in ") + ended_with));
}
