#pragma once

#include <QObject>

#include <functional>
#include <utility>

// Runs a function on the window's thread at the next event pump after each post(), which may
// come from any thread: during a run that is the pump after the song in hand.
class at_next_pump : public QObject {
    Q_OBJECT

public:
    explicit at_next_pump(std::function<void()> action)
        : action(std::move(action))
    {
    }

    void post() { QMetaObject::invokeMethod(this, "fire", Qt::QueuedConnection); }

private slots:
    void fire() { action(); }

private:
    std::function<void()> action;
};
