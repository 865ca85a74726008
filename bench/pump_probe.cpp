#include "pump_probe.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QEvent::Type pumped()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

pump_probe::pump_probe(const QElapsedTimer &clock)
    : clock(clock)
{
    post();
}

void pump_probe::customEvent(QEvent *event)
{
    if (event->type() != pumped())
        return;
    noted.push_back(clock.nsecsElapsed());
    post();
}

// Posted while the pump delivers, it waits for the next pump: Qt delivers only what was posted
// before a pump began.
void pump_probe::post()
{
    QCoreApplication::postEvent(this, new QEvent(pumped()));
}

qint64 longest_gap(const std::vector<qint64> &pumps, qint64 from, qint64 to)
{
    qint64 longest = 0;
    qint64 last = from;
    for (const qint64 pump : pumps) {
        if (pump <= from)
            continue;
        longest = std::max(longest, pump - last);
        last = pump;
        if (pump >= to)
            return longest;
    }
    return std::max(longest, to - last);
}
