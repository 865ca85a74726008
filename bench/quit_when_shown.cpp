#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

// Linked into a program beside its own main: the program quits once its first window is exposed
// and painted, so the time from launch to exit is its start-up.

namespace {

class quit_when_shown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!fired && event->type() == QEvent::Expose) {
            const auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed()) {
                fired = true;
                // Queued, so the expose and the paint it causes finish first.
                QMetaObject::invokeMethod(QCoreApplication::instance(), "quit",
                                          Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool fired = false;
};

void install_quit_when_shown()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new quit_when_shown(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install_quit_when_shown)
