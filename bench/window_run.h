#pragma once

#include "support/app_under_test.h"

#include <QElapsedTimer>
#include <QString>

// When a run's Return was pressed and when its status first and last showed 下载完成 (or 下载完成
// with songs failed), in nanoseconds on the caller's clock, and what the status showed then and
// at the run's end. A library's playlists may each end so before the library does.
struct run_moments {
    qint64 pressed = -1;
    qint64 done = -1;
    qint64 last_done = -1;
    QString done_with;
    QString ended_with;
};

// The working directory becomes the folder, and the program's base save folder with it.
void enter(app_under_test &app, const QString &where);

// Starts a run as a user would, typing into the entry and pressing Return, and waits for its
// end, whatever it ended in.
run_moments run_to_end(app_under_test &app, const QElapsedTimer &clock, QLineEdit *entry,
                       const QString &typed);
// The same, throwing unless it ended in 下载完成 with no song failed.
run_moments run_on(app_under_test &app, const QElapsedTimer &clock, QLineEdit *entry,
                   const QString &typed);
// The seconds from the key press until the status shows 下载完成.
double timed_run(app_under_test &app, QLineEdit *entry, const QString &typed);
