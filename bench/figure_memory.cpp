/*
 * Measures how far the peak resident size of this process climbs during a run, for one song of
 * each of two sizes and for a playlist of the larger ones. over_run does the measuring, and its
 * order matters: freed memory is given back, the peak is reset, the present size is read, and only
 * then does the run start. Its callers check the saved files after the peak is taken, so that
 * reading them back does not count.
 */
#include "figures.h"
#include "process_memory.h"
#include "report.h"
#include "window_run.h"

#include <QDir>

#include <algorithm>
#include <stdexcept>

#include <unistd.h>

namespace {

// Both values are in KiB, as the process status gives them.
struct resident {
    qint64 before_kib = 0;
    qint64 growth_kib = 0;
};

// The peak resident size over a run started in the folder, above the size just before it.
resident over_run(bench_world &world, const QString &root, QLineEdit *entry, const QString &typed)
{
    enter(world.app, root);
    ::sync();
    // What earlier runs freed and the allocator kept would be reused unseen.
    release_free_memory();
    // The kernel keeps the highest size reached so far, so without the reset a larger earlier run
    // would hide this one's growth.
    reset_peak_memory();
    resident measured;
    measured.before_kib = status_kib("VmRSS:");
    timed_run(world.app, entry, typed);
    // 60000 KiB before and a peak of 68000 KiB give a growth of 8000 KiB.
    measured.growth_kib = status_kib("VmHWM:") - measured.before_kib;
    return measured;
}

resident one_song(bench_world &world, qint64 bytes)
{
    note(QStringLiteral("figure 2: one song of %1 KiB").arg(bytes / kib));
    const QString root = world.folder(QStringLiteral("memory"));
    const resident measured =
        over_run(world, root, world.app.song_entry(), QString::number(single_song_id(bytes)));
    if (!world.audio.holds(QDir(root).filePath(QStringLiteral("网易云音乐/big song.mp3")),
                           single_song_id(bytes), bytes))
        throw std::runtime_error("the song of figure 2 was not saved whole");
    remove_folder(root);
    return measured;
}

// A playlist of songs of the larger size, all of them in transfer at once.
resident songs_at_once_run(bench_world &world)
{
    const song_set &set = world.big_songs;
    note(QStringLiteral("figure 2: %1 songs of %2 KiB at once")
             .arg(set.songs)
             .arg(set.song_bytes / kib));
    const QString root = world.folder(QStringLiteral("memory"));
    const resident measured = over_run(world, root, world.app.playlist_entry(), set.playlist);
    world.check_songs(set, set.folder_in(root));
    remove_folder(root);
    return measured;
}

QString in_mib(qint64 value_kib)
{
    // 1536 KiB become 1.5 MiB; the cast keeps the fraction that a whole-number division would
    // drop.
    return fixed(static_cast<double>(value_kib) / kib, 1);
}

} // namespace

void figure_memory(bench_world &world)
{
    const resident mid = one_song(world, world.config.mid_bytes);
    const resident big = one_song(world, world.config.big_bytes);
    const resident together = songs_at_once_run(world);
    // The goal for one song is held against the worse of the two sizes: growths of 9 and 12 MiB
    // are judged as 12.
    const qint64 most = std::max(mid.growth_kib, big.growth_kib);
    // The growths are in KiB, so a goal of 16 MiB is written as 16 * kib. %3, %4 and %8 stand
    // twice each, and one argument fills both places of its number.
    print_figure(
        QStringLiteral("figure 2, memory: %1 MiB for one song (goal at most 16 MiB): %2; "
                       "%3 MiB for %4 songs at once (goal at most 32 MiB): %5; peak resident "
                       "growth over the run of one song of %6 MiB: %7 MiB, of one of "
                       "%8 MiB: %9 MiB, of a playlist of %4 songs of %8 MiB: %3 MiB, over "
                       "%10 MiB resident before")
            .arg(in_mib(most), verdict(most <= 16 * kib), in_mib(together.growth_kib))
            .arg(world.big_songs.songs)
            .arg(verdict(together.growth_kib <= 32 * kib), in_mib(world.config.mid_bytes / kib),
                 in_mib(mid.growth_kib), in_mib(world.config.big_bytes / kib),
                 in_mib(big.growth_kib), in_mib(big.before_kib)));
}
