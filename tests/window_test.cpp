/*
 * Checks the main window before any download: its texts, grid, canvas, accessible names and the
 * link between the status field and the program's variable. Each test builds its own
 * app_under_test, so no state passes from one to the next. Tests with many similar cases take
 * their rows from a companion function ending in _data, which Qt Test runs first.
 */
#include "support/app_under_test.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

class window_test : public QObject {
    Q_OBJECT

private slots:
    // Pins the starting size and position. Equal minimum and maximum sizes would lock the window,
    // so the two must differ.
    void title_and_geometry()
    {
        app_under_test app;
        QCOMPARE(app.root->windowTitle(), u"Melvoran"_qs);
        QCOMPARE(app.root->size(), QSize(260, 100));
        QCOMPARE(app.root->pos(), QPoint(600, 300));
        // Not fixed-size: the user may resize it.
        QVERIFY(app.root->minimumSize() != app.root->maximumSize());
    }

    // The button's text is read twice, from the widget and from the program's var, which have to
    // agree from the start.
    void idle_texts()
    {
        app_under_test app;
        QVERIFY(app.playlist_entry()->text().isEmpty());
        QVERIFY(app.song_entry()->text().isEmpty());
        QVERIFY(app.status()->text().isEmpty());
        QCOMPARE(app.button()->text(), u"开始"_qs);
        QCOMPARE(qs(app.program->var.get()), u"开始"_qs);
    }

    // row and column are places in the grid, and stretched marks widgets that must fill their
    // whole cell. The canvas is the one in the right-hand column that need not.
    void cells_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stretched");
        QTest::newRow("playlist label")
            << u"playlist_id_label"_qs << 0 << 0 << u"歌单ID:"_qs << false;
        QTest::newRow("playlist entry") << u"playlist_id_entry"_qs << 0 << 1 << QString() << true;
        QTest::newRow("song label") << u"song_id_label"_qs << 1 << 0 << u"歌曲ID:"_qs << false;
        QTest::newRow("song entry") << u"song_id_entry"_qs << 1 << 1 << QString() << true;
        QTest::newRow("status label")
            << u"song_name_label"_qs << 2 << 0 << u"正在下载:"_qs << false;
        QTest::newRow("status field") << u"song_name_entry"_qs << 2 << 1 << QString() << true;
        QTest::newRow("canvas") << u"canvas"_qs << 3 << 1 << QString() << false;
        QTest::newRow("button") << u"start_button"_qs << 3 << 0 << u"开始"_qs << true;
    }

    // Looks a widget up by its place in the grid and then checks its name, so two widgets that
    // changed places would fail.
    void cells()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, stretched);

        app_under_test app;
        auto *grid = qobject_cast<QGridLayout *>(app.root->layout());
        QVERIFY(grid);
        QLayoutItem *cell = grid->itemAtPosition(row, column);
        // itemAtPosition gives null for an empty cell, and an item may hold no widget; both are
        // ruled out before the widget is used.
        QVERIFY(cell && cell->widget());
        QCOMPARE(cell->widget()->objectName(), name);
        // The text column is compared for labels alone; the idle texts of the entries and the
        // button are covered by idle_texts.
        if (auto *label = qobject_cast<QLabel *>(cell->widget()))
            QCOMPARE(label->text(), text);
        // cellRect is the area the grid gives to the cell, so equality means no gap is left by
        // alignment or a size limit.
        if (stretched)
            QCOMPARE(cell->widget()->geometry(), grid->cellRect(row, column));
    }

    // Qt's default Tab order follows the order in which widgets are created, so moving a line in
    // the window's construction can change how the keyboard walks through it.
    void widgets_in_creation_order()
    {
        app_under_test app;
        QStringList names;
        for (QWidget *child : app.root->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            names << child->objectName();
        QCOMPARE(names,
                 (QStringList{u"playlist_id_label"_qs, u"playlist_id_entry"_qs, u"song_id_label"_qs,
                              u"song_id_entry"_qs, u"song_name_label"_qs, u"song_name_entry"_qs,
                              u"canvas"_qs, u"start_button"_qs}));
    }

    // The bar is a rectangle in the canvas's scene. It is already green, but with zero width and
    // height it must not show.
    void canvas_starts_white_with_an_empty_bar()
    {
        app_under_test app;
        QGraphicsView *canvas = app.root->canvas;
        QCOMPARE(canvas, app.root->findChild<QGraphicsView *>(u"canvas"_qs));
        QCOMPARE(canvas->height(), 26);
        QCOMPARE(app.root->processbar->scene(), canvas->scene());
        QCOMPARE(app.root->processbar->rect(), QRectF(0, 0, 0, 0));
        QCOMPARE(app.root->processbar->brush().color(), QColor(Qt::green));
        // Draws the canvas to an image, so the two checks see real pixels: the top left corner,
        // and the right edge at half of the 26-pixel height.
        const QImage shown = canvas->grab().toImage();
        QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(shown.pixelColor(shown.width() - 1, 13), QColor(Qt::white));
    }

    // Entries are spoken without the colon that their labels show, while a label is spoken as it
    // stands. The canvas has no label of its own and still needs a name.
    void screen_readers_name_every_widget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("playlist entry") << u"playlist_id_entry"_qs << u"歌单ID"_qs;
        QTest::newRow("song entry") << u"song_id_entry"_qs << u"歌曲ID"_qs;
        QTest::newRow("status field") << u"song_name_entry"_qs << u"正在下载"_qs;
        QTest::newRow("canvas") << u"canvas"_qs << u"下载进度"_qs;
        QTest::newRow("button") << u"start_button"_qs << u"开始"_qs;
        QTest::newRow("label") << u"song_id_label"_qs << u"歌曲ID:"_qs;
    }

    void screen_readers_name_every_widget()
    {
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        app_under_test app;
        auto *widget = app.root->findChild<QWidget *>(name);
        QVERIFY(widget);
        // Asks through Qt's accessibility interface, the way a screen reader gets the name,
        // instead of reading a property of the widget.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), spoken);
    }

    // A buddy ties a label to its field, for label shortcuts and for assistive tools. Labels are
    // found by object name, so renaming one breaks this test.
    void labels_are_buddies_of_their_entries()
    {
        app_under_test app;
        for (const auto &[label, entry] : {std::pair{"playlist_id_label", "playlist_id_entry"},
                                           std::pair{"song_id_label", "song_id_entry"},
                                           std::pair{"song_name_label", "song_name_entry"}}) {
            auto *shown = app.root->findChild<QLabel *>(QString::fromLatin1(label));
            QVERIFY(shown);
            QCOMPARE(shown->buddy(), app.entry(entry));
        }
    }

    // Covers both directions of the link: keys typed into the field reach song_name, and setting
    // song_name replaces what was typed. The other fields and the button must not be touched.
    void typing_into_status_changes_nothing_else()
    {
        app_under_test app;
        QTest::keyClicks(app.status(), u"typed"_qs);
        QCOMPARE(qs(app.program->song_name.get()), u"typed"_qs);
        QVERIFY(app.playlist_entry()->text().isEmpty());
        QVERIFY(app.song_entry()->text().isEmpty());
        QCOMPARE(app.button()->text(), u"开始"_qs);
        app.program->song_name.set("下一个");
        QCOMPARE(app.status()->text(), u"下一个"_qs);
    }
};

// The class is declared in a .cpp, so the code that moc generates for Q_OBJECT has to be included
// after it.
QTEST_MAIN(window_test)
#include "window_test.moc"
