#pragma once

#include <QElapsedTimer>
#include <QString>

#include <vector>

// How the figures are reckoned and written: one line per figure on stdout, notes on stderr.

double median(std::vector<double> values);
double seconds(const QElapsedTimer &clock);
QString fixed(double value, int decimals);
QString verdict(bool met);
// "<ratio> x <yardstick> (goal at most <goal>): met", or MISSED.
QString against(double ratio, const QString &yardstick, double goal);
void print_figure(const QString &line);
void note(const QString &line);
