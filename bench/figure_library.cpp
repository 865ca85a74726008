/*
 * Times a library of playlists, downloaded by its link, against the same songs as one playlist,
 * and splits each run into phases to show where the time goes. A run collects the moments at which
 * the status shows 下载完成; phases_of then sets these against the request times the services
 * recorded, the k-th lookup with the k-th 下载完成. Both sides must therefore use the same steady
 * clock and be in order of time. The phases appear in the notes of each pair, the ratios and
 * medians in the figure.
 */
#include "figures.h"
#include "report.h"
#include "window_run.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <unistd.h>

namespace {

using moment = bench_services::moment;

double ms_between(moment from, moment to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Where a run's playlists spent their time, each from its lookup on, in ms: until its first
// song's first request (the folder read, the reply taken), from there until its first song's
// audio was asked for (the connections and its album's cover), from there until its last
// song's, from there until its 下载完成 (the last songs in, the list, the folders), and from
// there until the next playlist's lookup.
struct playlist_phases {
    // One entry a playlist in each vector, in the order of the lookups, save to_next, which has
    // one fewer, as no lookup follows the last playlist.
    std::vector<double> to_first_request;
    std::vector<double> to_first_audio;
    std::vector<double> songs;
    std::vector<double> to_done;
    std::vector<double> to_next;
};

// Strictly later: of 10, 20 and 30, the first after 20 is 30. If there is none, the given moment
// itself comes back, which makes the phase 0 ms long. The moments must be sorted, as the search is
// binary.
moment first_after(const std::vector<moment> &moments, moment after)
{
    const auto found = std::upper_bound(moments.begin(), moments.end(), after);
    return found == moments.end() ? after : *found;
}

// The mirror of first_after: of 10, 20 and 30, the last before 20 is 10, and the given moment
// comes back if none is earlier.
moment last_before(const std::vector<moment> &moments, moment before)
{
    const auto found = std::lower_bound(moments.begin(), moments.end(), before);
    return found == moments.begin() ? before : *std::prev(found);
}

// From the services' requests since the run's start and the moments its status showed 下载完成.
playlist_phases phases_of(const bench_services &service, moment started,
                          const std::vector<moment> &done)
{
    // The services' records reach back over earlier runs, so what came before this run's start is
    // dropped. The vector is taken by value, and the erase leaves the caller's alone.
    const auto since = [started](std::vector<moment> moments) {
        moments.erase(moments.begin(), std::lower_bound(moments.begin(), moments.end(), started));
        return moments;
    };
    const std::vector<moment> lookups = since(service.music_requests_at("/api/playlist/detail"));
    const std::vector<moment> requests = since(service.requests_at());
    const std::vector<moment> audio = since(service.resolver_requests_at());
    playlist_phases phases;
    // Stops at the shorter of the two, so a lookup that never came to its 下载完成 is left out.
    for (std::size_t k = 0; k < lookups.size() && k < done.size(); ++k) {
        // The phases join end to end. With a lookup at 0 ms, a first request at 4, first audio at
        // 9, last audio at 200, 下载完成 at 260 and the next lookup at 262, they are 4, 5, 191, 60 and
        // 2 ms, together the 262 ms between the lookups.
        const moment first_request = first_after(requests, lookups[k]);
        const moment first_audio = first_after(audio, lookups[k]);
        const moment last_audio = last_before(audio, done[k]);
        phases.to_first_request.push_back(ms_between(lookups[k], first_request));
        phases.to_first_audio.push_back(ms_between(first_request, first_audio));
        phases.songs.push_back(ms_between(first_audio, last_audio));
        phases.to_done.push_back(ms_between(last_audio, done[k]));
        if (k + 1 < lookups.size())
            phases.to_next.push_back(ms_between(done[k], lookups[k + 1]));
    }
    return phases;
}

struct library_run {
    double seconds = 0;
    playlist_phases phases;
};

// A run from Return to the last 下载完成, a library's own end, its songs checked and removed.
library_run run_of(bench_world &world, const QString &typed, const QString &root)
{
    // Used for both kinds of run: whether a link or a playlist was typed, the songs are looked for
    // in the same folder under the root.
    const song_set &songs = world.library.songs;
    enter(world.app, root);
    ::sync();
    std::vector<moment> done;
    const QMetaObject::Connection watch =
        QObject::connect(world.app.status(), &QLineEdit::textChanged, [&](const QString &text) {
            // The beginning is enough here, so a status that goes on after 下载完成 counts too. The
            // run's own ending, tested below, must be these words alone.
            if (text.startsWith(u"下载完成"))
                done.push_back(std::chrono::steady_clock::now());
        });
    // Taken before the run begins, so that its first lookup is not cut away in phases_of. It is a
    // moment of the steady clock, like those in done; the QElapsedTimer beside it serves only for
    // the run's length.
    const moment started = std::chrono::steady_clock::now();
    QElapsedTimer clock;
    clock.start();
    const run_moments moments = run_to_end(world.app, clock, world.app.playlist_entry(), typed);
    // The lambda writes into done, a local, so the connection must not outlive this function. The
    // throw below comes after it for the same reason.
    QObject::disconnect(watch);
    if (moments.ended_with != u"下载完成")
        throw std::runtime_error("the run of " + typed.toStdString() + " ended in " +
                                 moments.ended_with.toStdString());
    library_run run;
    // last_done and not done, as the status can show 下载完成 at the end of each playlist.
    run.seconds = static_cast<double>(moments.last_done - moments.pressed) / 1e9;
    run.phases = phases_of(world.service, started, done);
    world.check_songs(songs, songs.folder_in(root));
    remove_folder(root);
    return run;
}

// A run of one playlist has no next lookup, so its to_next is empty and shows as a dash instead of
// a median.
QString ms(const std::vector<double> &times)
{
    return times.empty() ? QStringLiteral("-") : fixed(median(times), 1);
}

// Needs the phases of at least one playlist, as front and back are read without a test. For a run
// of one playlist the first and the last are the same value.
QString described(const playlist_phases &phases)
{
    return QStringLiteral("%1 ms to its first song's first request (%2 ms in the first "
                          "playlist, %3 ms in the last), %4 ms to its first audio, %5 ms of "
                          "songs, %6 ms from its last audio to its 下载完成, %7 ms to the next "
                          "lookup")
        .arg(ms(phases.to_first_request), fixed(phases.to_first_request.front(), 1),
             fixed(phases.to_first_request.back(), 1), ms(phases.to_first_audio), ms(phases.songs),
             ms(phases.to_done), ms(phases.to_next));
}

} // namespace

void figure_library(bench_world &world)
{
    const library_set &library = world.library;
    world.service.throttle(0);
    std::vector<double> ratios;
    std::vector<double> library_times;
    std::vector<double> playlist_times;
    for (int pair = 0; pair < world.config.runs; ++pair) {
        const QString library_root = world.folder(QStringLiteral("figure 14 library %1").arg(pair));
        const QString playlist_root =
            world.folder(QStringLiteral("figure 14 playlist %1").arg(pair));
        library_run of_library;
        library_run of_playlist;
        // Which goes first alternates, so that neither always follows the other's writes.
        if (pair % 2 == 0) {
            of_library = run_of(world, library.link(), library_root);
            of_playlist = run_of(world, library.songs.playlist, playlist_root);
        } else {
            of_playlist = run_of(world, library.songs.playlist, playlist_root);
            of_library = run_of(world, library.link(), library_root);
        }
        library_times.push_back(of_library.seconds);
        playlist_times.push_back(of_playlist.seconds);
        // The figure's ratio is the median of these, not the ratio of the two medians, which may
        // come from different pairs.
        ratios.push_back(of_library.seconds / of_playlist.seconds);
        note(QStringLiteral("figure 14: library of %1 playlists %2 s, medians of its playlists: "
                            "%3; one playlist %4 s: %5")
                 .arg(library.playlists)
                 .arg(fixed(of_library.seconds, 3), described(of_library.phases),
                      fixed(of_playlist.seconds, 3), described(of_playlist.phases)));
    }
    // The last number spreads the difference of the medians over the playlists: 6.2 s against 6.0
    // s with 20 playlists is 0.2 * 1000 / 20 = 10.0 ms each. It is negative if the library was the
    // faster.
    print_figure(
        QStringLiteral("figure 14, a library: %1; medians of the ratios of %2 pairs of "
                       "runs of a listener's %3 playlists of %4 songs of %5 KiB, one "
                       "creator's, by its link, against the same %6 songs as one "
                       "playlist: medians %7 s and %8 s (%9 ms more a playlist)")
            .arg(against(median(ratios), QStringLiteral("one playlist"), 1.10))
            .arg(ratios.size())
            .arg(library.playlists)
            .arg(library.playlist_songs())
            .arg(library.songs.song_bytes / kib)
            .arg(library.songs.songs)
            .arg(fixed(median(library_times), 3), fixed(median(playlist_times), 3),
                 fixed((median(library_times) - median(playlist_times)) * 1000 / library.playlists,
                       1)));
}
