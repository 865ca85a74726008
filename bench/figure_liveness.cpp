#include "figures.h"
#include "pump_probe.h"
#include "report.h"
#include "window_run.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <stdexcept>

#include <unistd.h>

void figure_liveness(bench_world &world)
{
    const qint64 bytes = world.config.live_bytes;
    const QString root = world.folder(QStringLiteral("liveness"));
    enter(world.app, root);
    ::sync();
    world.service.throttle(world.config.rate);

    QElapsedTimer clock;
    clock.start();
    run_moments moments;
    qint64 gap = 0;
    std::size_t pumps = 0;
    {
        const pump_probe probe(clock);
        moments = run_on(world.app, clock, world.app.song_entry(),
                         QString::number(single_song_id(bytes)));
        // Closes the last gap of a run that returns without a pump after 下载完成.
        QCoreApplication::processEvents();
        gap = longest_gap(probe.pumps(), moments.pressed, moments.done);
        pumps = static_cast<std::size_t>(
            std::count_if(probe.pumps().begin(), probe.pumps().end(), [&](qint64 pump) {
                return pump > moments.pressed && pump <= moments.done;
            }));
    }
    world.service.throttle(0);
    if (!world.audio.holds(QDir(root).filePath(QStringLiteral("网易云音乐/big song.mp3")),
                           single_song_id(bytes), bytes))
        throw std::runtime_error("the song of figure 8 was not saved whole");
    remove_folder(root);

    const double longest_ms = static_cast<double>(gap) / 1e6;
    print_figure(QStringLiteral("figure 8, liveness: %1 ms (goal at most 100 ms): %2; the longest "
                                "time between two event pumps while one song of %3 MiB arrives "
                                "at %4 MiB/s, a run of %5 s with %6 pumps")
                     .arg(fixed(longest_ms, 1), verdict(longest_ms <= 100),
                          fixed(static_cast<double>(bytes) / mib, 1),
                          fixed(static_cast<double>(world.config.rate) / mib, 1),
                          fixed(static_cast<double>(moments.done - moments.pressed) / 1e9, 2))
                     .arg(pumps));
}
