#include "downloading/couldmusic.h"
#include "window/qt/qt_window.h"
#include "window/terminal/run_from_command_line.h"

#include <QApplication>

#include <array>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    // With arguments it runs headless: decided before any of Qt is made, so that no display is
    // needed (over ssh, from cron).
    if (argc > 1)
        return run_from_command_line(std::vector<std::string>(argv + 1, argv + argc));

    // The window takes no arguments: Qt sees only the program's name.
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
