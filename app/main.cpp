#include "downloading/couldmusic.h"

#include <QApplication>

int main(int, char **argv) {
    // The program takes no arguments: Qt sees only the program's name.
    int qt_argc = 1;
    char *qt_argv[] = {argv[0], nullptr};
    QApplication application(qt_argc, qt_argv);

    QWidget root;
    couldmusic program(&root);
    root.show();
    return QApplication::exec();
}
