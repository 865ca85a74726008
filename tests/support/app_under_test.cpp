/*
 * Runs the real window and application inside a test and drives them with simulated keys and
 * clicks. Widgets are looked up by object name, and setup that fails throws, so a test stops there
 * instead of going on with a null pointer.
 */
#include "app_under_test.h"

#include <QDir>
#include <QTest>

#include <stdexcept>

scratch_directory::scratch_directory()
    : previous(QDir::currentPath())
{
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        throw std::runtime_error("cannot enter a scratch directory");
}

scratch_directory::~scratch_directory()
{
    // Leaves before the member dir is destroyed and removes the directory, which Windows refuses
    // for a current directory.
    QDir::setCurrent(previous);
}

QString scratch_directory::save_folder() const
{
    return QDir(dir.path()).filePath(QStringLiteral("网易云音乐"));
}

// The program holds a pointer to the window, so root is declared first and destroyed last.
app_under_test::app_under_test(services endpoints, bool show)
    : root(std::make_unique<qt_window>())
    , program(std::make_unique<couldmusic>(root.get(), std::move(endpoints)))
{
    if (show) {
        root->show();
        if (!QTest::qWaitForWindowExposed(root.get()))
            throw std::runtime_error("the window was not shown");
    }
}

QLineEdit *app_under_test::entry(const char *name) const
{
    auto *found = root->findChild<QLineEdit *>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no entry ") + name);
    return found;
}

QPushButton *app_under_test::button() const
{
    auto *found = root->findChild<QPushButton *>(QStringLiteral("start_button"));
    if (!found)
        throw std::runtime_error("no start button");
    return found;
}

void app_under_test::start_with(QLineEdit *where, const QString &typed) const
{
    QTest::keyClicks(where, typed);
    QTest::keyClick(where, Qt::Key_Return);
}

void app_under_test::click_start() const
{
    QTest::mouseClick(button(), Qt::LeftButton);
}
