#include "downloading/couldmusic.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr double total_length = 260;

void draw_bar(QGraphicsRectItem *bar, double length)
{
    bar->setRect(QRectF(QPointF(0, 0), QPointF(length, 26)));
}

} // namespace

void couldmusic::process()
{
    if (!song_list.empty()) {
        const auto n = static_cast<double>(song_list.size());
        const double length = total_length * index / n;
        draw_bar(processbar, length);
        var.set(QString::number(index) + u'/' + QString::number(song_list.size()));
        if (length == total_length)
            song_name.set(failures.empty()
                              ? QStringLiteral("下载完成")
                              : QStringLiteral("下载完成，%1 首失败").arg(failures.size()));
    }
    QCoreApplication::processEvents();
}

void couldmusic::process_within_song(qint64 received, qint64 length)
{
    // Only a known length tells how far the song has come; the counter waits for its end.
    if (!song_list.empty() && length > 0 && index > 0) {
        const double part =
            std::min(1.0, static_cast<double>(received) / static_cast<double>(length));
        draw_bar(processbar,
                 total_length * (index - 1 + part) / static_cast<double>(song_list.size()));
    }
    keep_window_alive();
}
