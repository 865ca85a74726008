#include "downloading/couldmusic.h"

#include <QGraphicsScene>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {

// Fill the whole grid cell, like the entries and the button do.
void stretch(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(policy.horizontalPolicy() == QSizePolicy::Expanding
                                   ? QSizePolicy::Expanding
                                   : QSizePolicy::Preferred);
    policy.setVerticalPolicy(QSizePolicy::Preferred);
    widget->setSizePolicy(policy);
}

QLabel *add_label(QGridLayout *grid, const QString &text, const QString &name, int row)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    grid->addWidget(label, row, 0);
    return label;
}

// The label is the entry's buddy and, without its colon, the entry's accessible name, so a
// screen reader names the field.
QLineEdit *add_entry(QGridLayout *grid, QLabel *label, bound_text &text, const QString &name,
                     int row)
{
    auto *entry = new QLineEdit;
    entry->setObjectName(name);
    label->setBuddy(entry);
    entry->setAccessibleName(label->text().chopped(1));
    text.bind(entry);
    stretch(entry);
    grid->addWidget(entry, row, 1);
    return entry;
}

} // namespace

void couldmusic::layout()
{
    root->setWindowTitle(QStringLiteral("Melvoran"));
    root->resize(260, 100);
    root->move(600, 300);

    // The keypad's Enter starts a run as Return does.
    auto *start_key = new QShortcut(root);
    start_key->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    start_key->setContext(Qt::WindowShortcut);
    QObject::connect(start_key, &QShortcut::activated, root, [this] { run(); });

    // No padding between cells and no minimum forced onto the window, so it keeps its size.
    auto *grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setSizeConstraint(QLayout::SetNoConstraint);

    QLabel *label =
        add_label(grid, QStringLiteral("歌单ID:"), QStringLiteral("playlist_id_label"), 0);
    add_entry(grid, label, playlist_id, QStringLiteral("playlist_id_entry"), 0);
    label = add_label(grid, QStringLiteral("歌曲ID:"), QStringLiteral("song_id_label"), 1);
    add_entry(grid, label, song_id, QStringLiteral("song_id_entry"), 1);
    label = add_label(grid, QStringLiteral("正在下载:"), QStringLiteral("song_name_label"), 2);
    add_entry(grid, label, song_name, QStringLiteral("song_name_entry"), 2);

    canvas = new QGraphicsView;
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setAccessibleName(QStringLiteral("下载进度"));
    auto *scene = new QGraphicsScene(canvas);
    // Scene coordinates are the canvas's pixels, from its top-left corner.
    scene->setSceneRect(0, 0, 260, 26);
    canvas->setScene(scene);
    canvas->setFixedHeight(26);
    canvas->setFrameShape(QFrame::NoFrame);
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    canvas->setBackgroundBrush(Qt::white);
    grid->addWidget(canvas, 3, 1);

    processbar = scene->addRect(QRectF(0, 0, 0, 0), QPen(Qt::NoPen), QBrush(Qt::green));

    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("start_button"));
    var.bind(button);
    stretch(button);
    QObject::connect(button, &QPushButton::clicked, root, [this] { run(); });
    grid->addWidget(button, 3, 0);
}
