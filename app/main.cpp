#include "downloading/couldmusic.h"
#include "window/qt/qt_window.h"

#include <QApplication>

#include <array>

int main(int /*argc*/, char **argv)
{
    // The program takes no arguments: Qt sees only the program's name.
    int qt_argc = 1;
    std::array<char *, 2> qt_argv{argv[0], nullptr};
    QApplication application(qt_argc, qt_argv.data());
    // Lets the desktop match the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.melvoran.Melvoran"));

    qt_window root;
    couldmusic program(&root);
    root.show();
    return QApplication::exec();
}
