/*
 * Builds the window in Qt and ties it to the program. lay_out must come first, as it creates the
 * processbar that draw_bar uses without a check. Text passes between the program's bound fields
 * and the widgets through the adapters kept in texts, while the button and the Enter keys both
 * call program.run(). The handlers hold the program by reference, so it must outlive them.
 */
#include "window/qt/qt_window.h"

#include "downloading/couldmusic.h"
#include "window/layout.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {

// Fill the whole grid cell, like the entries and the button do.
void stretch(QWidget *widget)
{
    // An entry is Expanding across and so keeps taking the spare width, while the button becomes
    // Preferred. The vertical policy of both is Fixed by default and would stop them growing with
    // their row.
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(policy.horizontalPolicy() == QSizePolicy::Expanding
                                   ? QSizePolicy::Expanding
                                   : QSizePolicy::Preferred);
    policy.setVerticalPolicy(QSizePolicy::Preferred);
    widget->setSizePolicy(policy);
}

QLabel *add_label(QGridLayout *grid, const char *text, const QString &name, int row)
{
    // Created without a parent; adding it to the window's grid gives it one, which then deletes
    // it.
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(name);
    grid->addWidget(label, row, window_layout::label_column);
    return label;
}

} // namespace

void qt_window::lay_out(couldmusic &program)
{
    setWindowTitle(QString::fromUtf8(window_layout::title));
    resize(window_layout::width, window_layout::height);
    move(window_layout::left, window_layout::top);

    // The keypad's Enter starts a run as Return does.
    auto *start_key = new QShortcut(this);
    start_key->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Works whichever widget of this window has the focus.
    start_key->setContext(Qt::WindowShortcut);
    QObject::connect(start_key, &QShortcut::activated, this, [&program] { program.run(); });

    // No padding between cells and no minimum forced onto the window, so it keeps its size.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setSizeConstraint(QLayout::SetNoConstraint);

    // The label is the entry's buddy and, without its colon, the entry's accessible name, so a
    // screen reader names the field.
    const auto add_entry = [&](QLabel *label, bound_text &text, const QString &name, int row) {
        auto *entry = new QLineEdit;
        entry->setObjectName(name);
        label->setBuddy(entry);
        // Drops the last character whatever it is, so "歌单ID:" becomes "歌单ID"; a label text must
        // end in its colon.
        entry->setAccessibleName(label->text().chopped(1));
        // The field is bound to a raw pointer, so texts must keep the adapter alive. Each adapter
        // is allocated on its own, so its address holds as texts grows.
        texts.push_back(std::make_unique<qt_entry_text>(entry));
        text.bind(texts.back().get());
        stretch(entry);
        grid->addWidget(entry, row, window_layout::entry_column);
    };
    using namespace window_layout;
    add_entry(add_label(grid, playlist_label, QStringLiteral("playlist_id_label"), playlist_row),
              program.playlist_id, QStringLiteral("playlist_id_entry"), playlist_row);
    add_entry(add_label(grid, song_label, QStringLiteral("song_id_label"), song_row),
              program.song_id, QStringLiteral("song_id_entry"), song_row);
    add_entry(add_label(grid, status_label, QStringLiteral("song_name_label"), status_row),
              program.song_name, QStringLiteral("song_name_entry"), status_row);

    canvas = new QGraphicsView;
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setAccessibleName(QString::fromUtf8(canvas_name));
    // setScene does not take ownership, so the canvas is made the scene's parent to have it
    // deleted along.
    auto *scene = new QGraphicsScene(canvas);
    // Scene coordinates are the canvas's pixels, from its top-left corner.
    scene->setSceneRect(0, 0, total_length, canvas_height);
    canvas->setScene(scene);
    canvas->setFixedHeight(canvas_height);
    canvas->setFrameShape(QFrame::NoFrame);
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The default is to centre the scene, which would move the bar's start away from the left edge
    // in a canvas wider than 260 pixels.
    canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    canvas->setBackgroundBrush(Qt::white);
    grid->addWidget(canvas, bar_row, entry_column);

    // Starts empty and is resized by draw_bar. Without a pen no outline adds to its length.
    processbar = scene->addRect(QRectF(0, 0, 0, 0), QPen(Qt::NoPen), QBrush(Qt::green));

    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("start_button"));
    texts.push_back(std::make_unique<qt_button_text>(button));
    program.var.bind(texts.back().get());
    stretch(button);
    QObject::connect(button, &QPushButton::clicked, this, [&program] { program.run(); });
    grid->addWidget(button, bar_row, label_column);
}

void qt_window::draw_bar(double length)
{
    // The length is in scene pixels from the left edge, so 130 fills half of the full 260.
    processbar->setRect(QRectF(QPointF(0, 0), QPointF(length, window_layout::canvas_height)));
}

void qt_window::handle_pending_events()
{
    // Lets the window repaint and answer during a run. A click or key handled here calls
    // program.run() before this call returns.
    QCoreApplication::processEvents();
}

bool qt_window::is_shown() const
{
    // Stays true while the window is minimized or covered, and turns false once it is closed or
    // hidden.
    return isVisible();
}
