#include "figures.h"
#include "report.h"
#include "window_run.h"

#include <unistd.h>

namespace {

// The music service's rationing as its users report it: a few answers a second, and a client
// that keeps going past the refusals taken for a robot.
constexpr std::size_t answers_a_second = 5;
constexpr std::size_t refusals_to_lockout = 40;

} // namespace

void figure_strict_service(bench_world &world)
{
    const song_set &set = world.strict_songs;
    // The program's own waits and pace: those of the other figures' window are cut short for the
    // tests and would ask a refusing service again within milliseconds.
    app_under_test app(world.service.endpoints_with_own_waits());
    const QString root = world.folder(QStringLiteral("figure 10"));
    enter(app, root);
    ::sync();
    bench_services &service = world.service;
    const std::size_t requests_before = service.music_requests();
    const std::size_t lyrics_before = service.lyric_requests();
    service.limit_music(answers_a_second, refusals_to_lockout);
    QElapsedTimer clock;
    clock.start();
    const run_moments moments = run_to_end(app, clock, app.playlist_entry(), set.playlist);
    const qint64 ended = clock.nsecsElapsed();
    const limit_seen seen = service.lift_music_limit();
    const std::size_t requests = service.music_requests() - requests_before;
    const std::size_t lyric_requests = service.lyric_requests() - lyrics_before;
    const songs_found found = world.find_songs(set, set.folder_in(root));
    remove_folder(root);

    // A run that did not come to 下载完成 is timed to its end.
    const double run_seconds =
        static_cast<double>((moments.done >= 0 ? moments.done : ended) - moments.pressed) / 1e9;
    const double allowed_seconds =
        static_cast<double>(seen.answered) / static_cast<double>(answers_a_second);
    const double ratio = run_seconds / allowed_seconds;
    const bool all_lyrics = found.lyrics == found.lyrics_due;
    print_figure(
        QStringLiteral("figure 10, a strict service: %1 x the time its limit allows (goal at "
                       "most 1.40): %2; %3 refusals (goal at most 10): %4; %5 lockouts (goal 0): "
                       "%6; %7 of %8 songs' lyrics in the one run (goal all): %9; a run of %10 "
                       "songs of %11 KiB against a music service answering %12 requests a "
                       "second, locking out a client refused more than %13 times in a minute: "
                       "%14 s, for %15 answered music-service requests (%16 s at the limit) of "
                       "%17 sent, %18 of them for lyrics; %19 songs saved whole; the status at "
                       "the end: %20")
            .arg(fixed(ratio, 3), verdict(ratio <= 1.40))
            .arg(seen.refused)
            .arg(verdict(seen.refused <= 10))
            .arg(seen.locked_out ? 1 : 0)
            .arg(verdict(!seen.locked_out))
            .arg(found.lyrics)
            .arg(found.lyrics_due)
            .arg(verdict(all_lyrics))
            .arg(set.songs)
            .arg(set.song_bytes / kib)
            .arg(answers_a_second)
            .arg(refusals_to_lockout)
            .arg(fixed(run_seconds, 3))
            .arg(seen.answered)
            .arg(fixed(allowed_seconds, 1))
            .arg(requests)
            .arg(lyric_requests)
            .arg(found.whole)
            .arg(moments.ended_with));
}
