/*
 * Lists failed songs one per line for a tooltip, cut to a limit.
 */
#include "downloading/song_failure.h"

#include <QStringList>

QString failure_tip(const std::vector<song_failure> &failures, std::size_t max_listed)
{
    QStringList lines;
    for (const song_failure &failure : failures) {
        // With a limit of 2, three failures give two lines and "…"; two give no "…".
        if (static_cast<std::size_t>(lines.size()) == max_listed) {
            lines << QStringLiteral("…");
            break;
        }
        lines << failure.name + u'：' + failure.reason;
    }
    return lines.join(u'\n');
}
