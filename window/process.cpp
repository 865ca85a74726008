#include "downloading/couldmusic.h"

#include <QCoreApplication>

void couldmusic::process()
{
    constexpr double total_length = 260;
    if (!song_list.empty()) {
        const auto n = static_cast<double>(song_list.size());
        const double length = total_length * index / n;
        processbar->setRect(QRectF(QPointF(0, 0), QPointF(length, 26)));
        var.set(QString::number(index) + u'/' + QString::number(song_list.size()));
        if (length == total_length)
            song_name.set(failed_songs == 0
                              ? QStringLiteral("下载完成")
                              : QStringLiteral("下载完成，%1 首失败").arg(failed_songs));
    }
    // The only moment of a run at which the window redraws and takes input.
    QCoreApplication::processEvents();
}
