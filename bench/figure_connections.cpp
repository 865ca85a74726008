/*
 * Judges the TLS connections counted during the runs of figures 1 and 1b, without a run of its
 * own.
 */
#include "figures.h"
#include "report.h"

#include <QStringList>

#include <algorithm>

namespace {

QString each(const std::vector<long> &counts)
{
    QStringList written;
    for (const long count : counts)
        written << QString::number(count);
    return written.join(u' ');
}

} // namespace

void figure_connections(const throughput_runs &throughput)
{
    std::vector<long> all = throughput.direct.handshakes;
    all.insert(all.end(), throughput.throttled.handshakes.begin(),
               throughput.throttled.handshakes.end());
    // The worst single run decides: 4 and 4 in one list with 3 and 5 in the other give 5. The
    // lists must hold at least one count between them, since the result of max_element is
    // dereferenced.
    const long most = *std::max_element(all.begin(), all.end());
    // One for each song in transfer at once, kept from song to song.
    print_figure(QStringLiteral("figure 3, connections: %1 (goal at most %2): %3; TLS "
                                "connections the resolver accepted in each run of figure 1: %4, "
                                "of figure 1b: %5")
                     .arg(most)
                     .arg(songs_at_once)
                     .arg(verdict(most <= songs_at_once), each(throughput.direct.handshakes),
                          each(throughput.throttled.handshakes)));
}
