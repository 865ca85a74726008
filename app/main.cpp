#include "downloading/couldmusic.h"

#include <QApplication>

#include <array>

#ifdef Q_OS_WIN
#include "app/windows_console.h"
#endif

int main(int /*argc*/, char **argv)
{
#ifdef Q_OS_WIN
    attach_parent_console(); // before any line can be written
#endif
    // The program takes no arguments: Qt sees only the program's name.
    int qt_argc = 1;
    std::array<char *, 2> qt_argv{argv[0], nullptr};
    QApplication application(qt_argc, qt_argv.data());
    // Lets the desktop match the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.melvoran.Melvoran"));

    QWidget root;
    couldmusic program(&root);
    root.show();
    return QApplication::exec();
}
