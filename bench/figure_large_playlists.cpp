/*
 * Times get_playlist on a large playlist and on one twice as long, and beside them the bare
 * parsing of the same JSON by Boost.JSON and by Qt. The JSON is taken from the service once,
 * before the rounds, and each round takes one sample of every kind, so that a slow spell of the
 * machine touches them all. Two ratios of medians are judged: lookup to parsing, and double length
 * to single.
 */
#include "figures.h"
#include "large_playlist.h"
#include "report.h"
#include "window_run.h"

#include <QJsonDocument>

#include <boost/json/parse.hpp>

#include <stdexcept>
#include <string>

namespace {

// get_playlist of a large playlist, called as a run calls it; its seconds.
double looked_up(couldmusic &program, int tracks)
{
    // Stands before the clock starts, so that the reset is not part of the time.
    program.reset();
    QElapsedTimer clock;
    clock.start();
    program.get_playlist(large_playlist_id(tracks).toStdString());
    // Read before the check and the second reset, so that neither is timed.
    const double took = seconds(clock);
    // A lookup that stopped early would give a flatteringly short time, so a wrong count ends the
    // figure.
    if (program.song_list.size() != static_cast<std::size_t>(tracks))
        throw std::runtime_error("get_playlist read " + std::to_string(program.song_list.size()) +
                                 " tracks, not " + std::to_string(tracks));
    program.reset();
    return took;
}

} // namespace

void figure_large_playlists(bench_world &world)
{
    const int tracks = world.config.tracks;
    enter(world.app, world.folder(QStringLiteral("playlists")));
    couldmusic &program = *world.app.program;
    // The same playlist as the single lookup reads, held in memory so that parsing it involves no
    // transfer.
    const QByteArray bytes =
        QByteArray::fromStdString(world.service.playlist(large_playlist_id(tracks)));

    std::vector<double> single;
    std::vector<double> twice;
    std::vector<double> parsed;
    std::vector<double> parsed_only;
    std::vector<double> qt_parsed;
    for (int run = 0; run < world.config.runs; ++run) {
        note(QStringLiteral("figure 5: run %1 of %2").arg(run + 1).arg(world.config.runs));
        single.push_back(looked_up(program, tracks));
        twice.push_back(looked_up(program, 2 * tracks));
        // Parsed and freed, as get_playlist frees its own document before it returns; the
        // parse alone is shown beside.
        QElapsedTimer clock;
        clock.start();
        {
            // The inner block ends the document's life before the second reading of the clock: if
            // parsing takes 8 ms and freeing 2 ms, parsed_only gets 8 and parsed gets 10.
            const boost::json::value document =
                boost::json::parse(std::string_view(bytes.constData(), bytes.size()));
            parsed_only.push_back(seconds(clock));
            if (!document.is_object())
                throw std::runtime_error("the large playlist is not JSON");
        }
        parsed.push_back(seconds(clock));
        // The reader the program had before, for comparison.
        clock.start();
        {
            // Freed by its block as well, so this time compares with parsed and not with
            // parsed_only.
            const QJsonDocument document = QJsonDocument::fromJson(bytes);
            if (!document.isObject())
                throw std::runtime_error("the large playlist is not JSON");
        }
        qt_parsed.push_back(seconds(clock));
    }
    remove_folder(world.folder(QStringLiteral("playlists")));

    // With 12 ms against 10 ms the ratio is 1.2, within the goal of 1.5.
    const double ratio = median(single) / median(parsed);
    // Time in proportion to the length gives 2.0; the goal of 2.2 leaves a tenth above that, while
    // quadratic work would come near 4.
    const double growth = median(twice) / median(single);
    print_figure(QStringLiteral("figure 5, large playlists: %1 x Boost.JSON (goal at most "
                                "1.5): %2; %3 / %4 tracks: %5 (goal at most 2.2): %6; medians of "
                                "%7: get_playlist %8 ms and %9 ms, Boost.JSON parsing and "
                                "freeing %10 ms (parsing %11 ms), QJsonDocument parsing and "
                                "freeing %12 ms (%13 x get_playlist), of %14 MiB")
                     .arg(fixed(ratio, 3), verdict(ratio <= 1.5))
                     .arg(2 * tracks)
                     .arg(tracks)
                     .arg(fixed(growth, 3), verdict(growth <= 2.2))
                     .arg(world.config.runs)
                     .arg(fixed(median(single) * 1000, 1), fixed(median(twice) * 1000, 1),
                          fixed(median(parsed) * 1000, 1), fixed(median(parsed_only) * 1000, 1),
                          fixed(median(qt_parsed) * 1000, 1),
                          fixed(median(qt_parsed) / median(single), 3),
                          fixed(static_cast<double>(bytes.size()) / mib, 1)));
}
