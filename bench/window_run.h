#pragma once

#include "support/app_under_test.h"

#include <QElapsedTimer>
#include <QString>

// When a run's Return was pressed and when its status first showed 下载完成, in nanoseconds on
// the caller's clock.
struct run_moments {
    qint64 pressed = -1;
    qint64 done = -1;
};

// The working directory becomes the folder, and the program's base save folder with it.
void enter(app_under_test &app, const QString &where);

// Starts a run as a user would, typing into the entry and pressing Return, and waits for its
// end. Throws unless it ended in 下载完成.
run_moments run_on(app_under_test &app, const QElapsedTimer &clock, QLineEdit *entry,
                   const QString &typed);
// The seconds from the key press until the status shows 下载完成.
double timed_run(app_under_test &app, QLineEdit *entry, const QString &typed);
