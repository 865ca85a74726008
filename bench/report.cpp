/*
 * Reckons medians and times and writes results, flushing after every line so that progress shows
 * during long runs.
 */
#include "report.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

double median(std::vector<double> values)
{
    if (values.empty())
        throw std::logic_error("median of nothing");
    // Sorts its own copy, so the caller's values keep their round order. An even count averages
    // the middle two: 1, 2, 3, 10 gives 2.5.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double seconds(const QElapsedTimer &clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

QString against(double ratio, const QString &yardstick, double goal)
{
    // The verdict uses the unrounded ratio, so 1.0004 against a goal of 1.00 prints as 1.000 and
    // still reads MISSED.
    return QStringLiteral("%1 x %2 (goal at most %3): %4")
        .arg(fixed(ratio, 3), yardstick, fixed(goal, 2), verdict(ratio <= goal));
}

void print_figure(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

void note(const QString &line)
{
    std::cerr << "melvoran_bench: " << line.toStdString() << std::endl;
}
