#include "figures.h"
#include "process_memory.h"
#include "report.h"
#include "window_run.h"

#include <QDir>

#include <algorithm>
#include <stdexcept>

#include <unistd.h>

namespace {

struct resident {
    qint64 before_kib = 0;
    qint64 growth_kib = 0;
};

// The peak resident size over the run of one song of this size, above the size just before it.
resident one_song(bench_world &world, qint64 bytes)
{
    note(QStringLiteral("figure 2: one song of %1 KiB").arg(bytes / kib));
    const QString root = world.folder(QStringLiteral("memory"));
    enter(world.app, root);
    ::sync();
    reset_peak_memory();
    resident measured;
    measured.before_kib = status_kib("VmRSS:");
    timed_run(world.app, world.app.song_entry(), QString::number(single_song_id(bytes)));
    measured.growth_kib = status_kib("VmHWM:") - measured.before_kib;
    if (!world.audio.holds(QDir(root).filePath(QStringLiteral("网易云音乐/big song.mp3")),
                           single_song_id(bytes), bytes))
        throw std::runtime_error("the song of figure 2 was not saved whole");
    remove_folder(root);
    return measured;
}

QString in_mib(qint64 value_kib)
{
    return fixed(static_cast<double>(value_kib) / kib, 1);
}

} // namespace

void figure_memory(bench_world &world)
{
    const resident mid = one_song(world, world.config.mid_bytes);
    const resident big = one_song(world, world.config.big_bytes);
    const qint64 most = std::max(mid.growth_kib, big.growth_kib);
    print_figure(QStringLiteral("figure 2, memory: %1 MiB (goal at most 16 MiB): %2; peak "
                                "resident growth over the run of one song of %3 MiB: %4 MiB, of "
                                "one of %5 MiB: %6 MiB, over %7 MiB resident before")
                     .arg(in_mib(most), verdict(most <= 16 * kib),
                          in_mib(world.config.mid_bytes / kib), in_mib(mid.growth_kib),
                          in_mib(world.config.big_bytes / kib), in_mib(big.growth_kib),
                          in_mib(big.before_kib)));
}
