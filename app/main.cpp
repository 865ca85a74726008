#include "downloading/couldmusic.h"
#include "downloading/stderr_line.h"
#include "window/qt/qt_window.h"
#include "window/terminal/run_from_command_line.h"

#include <QApplication>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool set(const char *variable)
{
    const char *value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Whether Qt has somewhere to show the window: without it Qt aborts the program.
bool display_available()
{
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    // With arguments it runs headless: decided before any of Qt is made, so that no display is
    // needed (over ssh, from cron).
    if (argc > 1)
        return run_from_command_line(std::vector<std::string>(argv + 1, argv + argc));

    if (!display_available()) {
        stderr_line("the window needs a display, and none is set (DISPLAY, WAYLAND_DISPLAY); "
                    "with arguments melvoran runs without one: melvoran --help tells them");
        return exit_status::usage;
    }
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
