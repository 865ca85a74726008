#pragma once

#include "downloading/couldmusic.h"
#include "qt_text.h"
#include "window/qt/qt_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// A working directory of its own for one test, left again when the test ends.
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory &) = delete;
    scratch_directory &operator=(const scratch_directory &) = delete;

    QString path() const { return dir.path(); }
    // The base save folder of a run started here.
    QString save_folder() const;

private:
    QTemporaryDir dir;
    QString previous;
};

// The real window and application object, found and driven as a user would.
struct app_under_test {
    explicit app_under_test(services endpoints = build_services(), bool show = true);

    QLineEdit *entry(const char *name) const;
    QLineEdit *playlist_entry() const { return entry("playlist_id_entry"); }
    QLineEdit *song_entry() const { return entry("song_id_entry"); }
    QLineEdit *status() const { return entry("song_name_entry"); }
    QPushButton *button() const;

    // Types into the entry and presses Return there.
    void start_with(QLineEdit *where, const QString &typed) const;
    void click_start() const;

    std::unique_ptr<qt_window> root;
    std::unique_ptr<couldmusic> program;
};
