/*
 * Measures how long the event loop goes without a pump while a song is saved, once as the disk is
 * and once with each sync held up. live_run does one throttled run under a pump probe and reduces
 * the probe's times to the longest gap, a count and a duration. For the second figure slow_syncs
 * puts a wait into the syncs for as long as it lives, and live_run is called again inside its
 * scope, so that the wait is the one setting changed between the two.
 */
#include "figures.h"
#include "pump_probe.h"
#include "report.h"
#include "window_run.h"

#include "downloading/disk/song_file.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

struct liveness {
    double longest_ms = 0;
    double run_seconds = 0;
    std::size_t pumps = 0;
};

// The longest gap between two pumps over the run of the song of figure 8, arriving at the
// throttled rate.
liveness live_run(bench_world &world)
{
    const qint64 bytes = world.config.live_bytes;
    const QString root = world.folder(QStringLiteral("liveness"));
    enter(world.app, root);
    ::sync();
    world.service.throttle(world.config.rate);

    QElapsedTimer clock;
    clock.start();
    run_moments moments;
    liveness measured;
    {
        // The probe lives only for this block, so its pumps must be read before the block ends.
        const pump_probe probe(clock);
        moments = run_on(world.app, clock, world.app.song_entry(),
                         QString::number(single_song_id(bytes)));
        // Closes the last gap of a run that returns without a pump after 下载完成.
        QCoreApplication::processEvents();
        // The probe and the run are given the same clock, which is what lets pumps and moments be
        // compared. The times are nanoseconds, and 1e6 of them make a millisecond.
        measured.longest_ms =
            static_cast<double>(longest_gap(probe.pumps(), moments.pressed, moments.done)) / 1e6;
        measured.pumps = static_cast<std::size_t>(
            std::count_if(probe.pumps().begin(), probe.pumps().end(), [&](qint64 pump) {
                // A pump at the very moment of the press is left out, and one at the moment of
                // completion counts.
                return pump > moments.pressed && pump <= moments.done;
            }));
    }
    world.service.throttle(0);
    // The gap of a run that saved only part of the song would mean nothing, so such a run ends the
    // figure.
    if (!world.audio.holds(QDir(root).filePath(QStringLiteral("网易云音乐/big song.mp3")),
                           single_song_id(bytes), bytes))
        throw std::runtime_error("the song of figure 8 was not saved whole");
    remove_folder(root);
    measured.run_seconds = static_cast<double>(moments.done - moments.pressed) / 1e9;
    return measured;
}

// While it lives, the sync of each file a run names, the song's and its lyrics', waits this
// long first, on the thread that syncs it: a device that takes that much longer to sync.
class slow_syncs {
public:
    explicit slow_syncs(std::chrono::milliseconds wait)
    {
        // The observer holds a pointer to this object, so the object must not be copied and must
        // not die before the observer is taken away.
        observe_syncs([this, wait](const std::filesystem::path &) {
            std::this_thread::sleep_for(wait);
            ++slowed;
        });
    }
    // Takes the observer away before the counter it raises is gone.
    ~slow_syncs() { observe_syncs({}); }
    slow_syncs(const slow_syncs &) = delete;
    slow_syncs &operator=(const slow_syncs &) = delete;

    int count() const { return slowed; }

private:
    // Raised on the syncing threads and read on the caller's, hence atomic.
    std::atomic<int> slowed{0};
};

} // namespace

void figure_liveness(bench_world &world)
{
    const liveness plain = live_run(world);
    const QString song = QStringLiteral("one song of %1 MiB arrives at %2 MiB/s")
                             .arg(fixed(static_cast<double>(world.config.live_bytes) / mib, 1),
                                  fixed(static_cast<double>(world.config.rate) / mib, 1));
    print_figure(QStringLiteral("figure 8, liveness: %1 ms (goal at most 50 ms): %2; the longest "
                                "time between two event pumps while %3, a run of %4 s with %5 "
                                "pumps")
                     .arg(fixed(plain.longest_ms, 1), verdict(plain.longest_ms <= 50), song,
                          fixed(plain.run_seconds, 2))
                     .arg(plain.pumps));

    const std::chrono::milliseconds wait = world.config.slow_sync;
    liveness slowed;
    int synced = 0;
    {
        const slow_syncs slow(wait);
        slowed = live_run(world);
        // Read after the run but while slow still lives; a sync is counted once its wait is over.
        synced = slow.count();
    }
    // Without this check, a run whose syncs never reached the observer would pass as figure 8b
    // while measuring figure 8 again.
    if (synced == 0)
        throw std::runtime_error("no sync of figure 8b was slowed");
    // %1 stands in two places, and the first argument fills both.
    print_figure(QStringLiteral("figure 8b, liveness with every sync %1 ms slower: %2 ms (goal "
                                "at most 50 ms): %3; the same as figure 8, %4 syncs each held "
                                "%1 ms, a run of %5 s with %6 pumps")
                     .arg(wait.count())
                     .arg(fixed(slowed.longest_ms, 1), verdict(slowed.longest_ms <= 50))
                     .arg(synced)
                     .arg(fixed(slowed.run_seconds, 2))
                     .arg(slowed.pumps));
}
