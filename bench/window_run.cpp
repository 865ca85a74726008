#include "window_run.h"

#include <QDir>
#include <QTest>

#include <stdexcept>

void enter(app_under_test &app, const QString &where)
{
    if (!QDir().mkpath(where) || !QDir::setCurrent(where))
        throw std::runtime_error("cannot enter " + where.toStdString());
    app.program->reset();
    // Return starts a run only in the active window, and a window made for another figure may
    // have been the active one.
    app.root->activateWindow();
    if (!QTest::qWaitForWindowActive(app.root.get()))
        throw std::runtime_error("the window did not become the active one");
}

run_moments run_to_end(app_under_test &app, const QElapsedTimer &clock, QLineEdit *entry,
                       const QString &typed)
{
    run_moments moments;
    const QMetaObject::Connection watch =
        QObject::connect(app.status(), &QLineEdit::textChanged, [&](const QString &text) {
            if (!text.startsWith(u"下载完成"))
                return;
            moments.last_done = clock.nsecsElapsed();
            if (moments.done < 0) {
                moments.done = moments.last_done;
                moments.done_with = text;
            }
        });
    QTest::keyClicks(entry, typed);
    moments.pressed = clock.nsecsElapsed();
    QTest::keyClick(entry, Qt::Key_Return);
    // A run ends with its entry cleared and the button reading 开始 again. One still going on
    // once Return has been handled is waited for.
    const bool ended = QTest::qWaitFor(
        [&] { return entry->text().isEmpty() && app.button()->text() == u"开始"; }, 600'000);
    QObject::disconnect(watch);
    if (!ended)
        throw std::runtime_error("the run of " + typed.toStdString() + " did not end");
    moments.ended_with = app.status()->text();
    return moments;
}

run_moments run_on(app_under_test &app, const QElapsedTimer &clock, QLineEdit *entry,
                   const QString &typed)
{
    run_moments moments = run_to_end(app, clock, entry, typed);
    // Compares the whole text, so a status that adds anything after 下载完成 is refused, as is a run
    // that never showed it.
    if (moments.done_with != u"下载完成")
        throw std::runtime_error("the run of " + typed.toStdString() + " did not end in 下载完成");
    return moments;
}

double timed_run(app_under_test &app, QLineEdit *entry, const QString &typed)
{
    QElapsedTimer clock;
    clock.start();
    const run_moments moments = run_on(app, clock, entry, typed);
    // Typing lies before pressed and is not counted.
    return static_cast<double>(moments.done - moments.pressed) / 1e9;
}
