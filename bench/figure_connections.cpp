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
    const long most = *std::max_element(all.begin(), all.end());
    print_figure(QStringLiteral("figure 3, connections: %1 (goal 1): %2; TLS connections the "
                                "resolver accepted in each run of figure 1: %3, of figure 1b: %4")
                     .arg(most)
                     .arg(verdict(most == 1), each(throughput.direct.handshakes),
                          each(throughput.throttled.handshakes)));
}
