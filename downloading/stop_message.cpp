#include "downloading/stop_message.h"

#include "downloading/disk/song_file.h"
#include "downloading/failures.h"
#include "downloading/net/http_client.h"
#include "downloading/service/reply_reading.h"

#include <QDir>

QString shown_folder(const QString &absolute)
{
    const QString relative = QDir::current().relativeFilePath(absolute);
    return QDir::toNativeSeparators(relative.startsWith(u"..") ? absolute : relative);
}

QString stop_message(const std::exception &failure)
{
    const QString stopped = QStringLiteral("下载中断：");
    if (const auto *refusal = dynamic_cast<const service_refusal *>(&failure))
        return stopped + (refusal->code
                              ? QStringLiteral("音乐服务拒绝了请求（%1）").arg(*refusal->code)
                              : QStringLiteral("音乐服务暂时拒绝了请求，请稍后再试"));
    if (const auto *unavailable = dynamic_cast<const service_unavailable *>(&failure))
        return stopped + QStringLiteral("音乐服务暂时不可用（%1）").arg(unavailable->status);
    if (const auto *transfer = dynamic_cast<const transfer_error *>(&failure)) {
        const bool music = transfer->service == service_kind::music;
        const QString service = music ? QStringLiteral("音乐服务") : QStringLiteral("音频服务");
        switch (transfer->fault) {
        case transfer_fault::certificate:
            return stopped + service + QStringLiteral("的证书无效");
        case transfer_fault::cut_off:
            return stopped + QStringLiteral("传输中断");
        case transfer_fault::too_large:
        case transfer_fault::redirect:
            // A lookup's reply beyond its limit, or redirected nowhere, is no reply to read.
            return stopped +
                   (music ? QStringLiteral("音乐服务的回复无法识别") : QStringLiteral("传输中断"));
        case transfer_fault::unreachable:
        case transfer_fault::other:
            return stopped + QStringLiteral("无法连接") + service;
        }
    }
    if (dynamic_cast<const unusable_reply *>(&failure))
        return stopped + QStringLiteral("音乐服务的回复无法识别");
    if (const auto *disk = dynamic_cast<const disk_error *>(&failure))
        return stopped + QStringLiteral("无法写入 ") + shown_folder(disk->folder);
    return stopped + QStringLiteral("未知错误");
}
