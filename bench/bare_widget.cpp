#include <QApplication>
#include <QWidget>

// The least a Qt widget program does to show its window: the yardstick of the program's start-up.
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget root;
    root.resize(260, 100);
    root.show();
    return QApplication::exec();
}
