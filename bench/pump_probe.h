#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include <vector>

// Notes the moment of every event pump of the thread it lives on, from outside the program: an
// event posted to itself and posted anew each time it is handled. Every pump, whichever way the
// program makes it, delivers the posted events waiting, so each pump is noted once.
class pump_probe : public QObject {
public:
    explicit pump_probe(const QElapsedTimer &clock);

    // Nanoseconds on the clock, in order.
    const std::vector<qint64> &pumps() const { return noted; }

protected:
    void customEvent(QEvent *event) override;

private:
    void post();

    const QElapsedTimer &clock;
    std::vector<qint64> noted;
};

// The longest time without a pump from `from` until the first pump at or after `to`, as if a
// pump came at `from`; up to `to` when no pump followed it.
qint64 longest_gap(const std::vector<qint64> &pumps, qint64 from, qint64 to);
