/*
 * Measures how long a long run goes on after its button counts all songs done, with some lyrics
 * failing and each sync slowed. Two helpers live just as long as the run: one hooks into the syncs
 * to delay and count them, the other polls the button's text for the first full count. The figure
 * is the time from that moment to 下载完成, and must be at most 10 s.
 */
#include "figures.h"
#include "report.h"
#include "window_run.h"

#include "downloading/disk/song_file.h"

#include <QTimer>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

// While it lives, every sync of a song's files waits this long first, on the thread that syncs
// it: a slow device.
class slowed_syncs {
public:
    explicit slowed_syncs(std::chrono::milliseconds wait)
    {
        observe_syncs([this, wait](const std::filesystem::path &) {
            std::this_thread::sleep_for(wait);
            // Counted after the wait, so a sync still waiting is not in the count yet.
            ++slowed;
        });
    }
    // An empty observer takes the place of the one that holds this object's address, which must
    // not be called once the object is gone. Copying is ruled out for the same reason.
    ~slowed_syncs() { observe_syncs({}); }
    slowed_syncs(const slowed_syncs &) = delete;
    slowed_syncs &operator=(const slowed_syncs &) = delete;

    int count() const { return slowed; }

private:
    // Atomic, as syncs on several threads may add to it while the figure's thread reads it.
    std::atomic<int> slowed{0};
};

// The first moment, on the clock, at which the button counts every song of the run done: at
// each of the window's pumps, as the user would see it.
class all_songs_done_watch {
public:
    all_songs_done_watch(app_under_test &app, const QElapsedTimer &clock, int songs)
    {
        // One arg call fills both places: 200 songs give "200/200".
        const QString all = QStringLiteral("%1/%1").arg(songs);
        QObject::connect(&looking, &QTimer::timeout, [&app, &clock, all, this] {
            if (!seen && app.button()->text() == all)
                seen = clock.nsecsElapsed();
        });
        // An interval of 0 fires on each pass of the event loop, so the watch sees nothing while
        // the loop is not running.
        looking.start(0);
    }
    std::optional<qint64> moment() const { return seen; }

private:
    QTimer looking;
    std::optional<qint64> seen;
};

} // namespace

void figure_long_run_end(bench_world &world)
{
    const song_set &set = world.long_run_songs;
    // The program's own waits, those a user's run keeps to when the service refuses.
    app_under_test app(world.service.endpoints_with_own_waits());
    const QString root = world.folder(QStringLiteral("figure 12"));
    enter(app, root);
    ::sync();
    const std::size_t asks_before = world.service.failing_lyric_requests();

    QElapsedTimer clock;
    clock.start();
    // Declared outside the block, as they are needed after the helpers are gone.
    run_moments moments;
    std::optional<qint64> all_done;
    int synced = 0;
    {
        // The block ends the slowing with the run, once both helpers have been read.
        const slowed_syncs slow(world.config.long_run_sync);
        const all_songs_done_watch watch(app, clock, set.songs);
        moments = run_to_end(app, clock, app.playlist_entry(), set.playlist);
        all_done = watch.moment();
        synced = slow.count();
    }
    const std::size_t failing_asks = world.service.failing_lyric_requests() - asks_before;
    const songs_found found = world.find_songs(set, set.folder_in(root));
    // Removed before the throw below, so that a failed run leaves no folder behind.
    remove_folder(root);
    if (!all_done || moments.done < 0)
        throw std::runtime_error("the run of figure 12 ended in " +
                                 moments.ended_with.toStdString() + ", its songs not all done");

    // With all songs counted at 61.0 s and 下载完成 at 64.5 s, the tail is 3.5 s.
    const double tail = static_cast<double>(moments.done - *all_done) / 1e9;
    const double run = static_cast<double>(moments.done - moments.pressed) / 1e9;
    const int failing_songs = set.songs_with_failing_lyrics();
    print_figure(
        QStringLiteral("figure 12, a long run's end: %1 s (goal at most 10 s): %2; from the "
                       "button counting all %3 songs of %4 KiB done to 下载完成, %5 of them, the "
                       "last among them, with a lyric request answered 503 every time, every "
                       "sync %6 ms slower (%7 "
                       "syncs); a run of %8 s, %9 songs saved whole, %10 of the other %11 songs' "
                       "lyrics, %12 requests for the failing lyrics")
            .arg(fixed(tail, 1), verdict(tail <= 10.0))
            .arg(set.songs)
            .arg(set.song_bytes / kib)
            .arg(failing_songs)
            .arg(world.config.long_run_sync.count())
            .arg(synced)
            .arg(fixed(run, 1))
            .arg(found.whole)
            .arg(found.lyrics)
            .arg(found.lyrics_due)
            .arg(failing_asks));
}
