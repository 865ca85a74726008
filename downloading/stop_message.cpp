/*
 * Turns the exception that ended a run into one line for the user. The exception's dynamic type
 * picks the reason, the first match winning, and a type not known here gets a general text. Disk
 * failures also name the folder, shortened when it lies below the working directory.
 */
#include "downloading/stop_message.h"

#include "downloading/disk/utf8_path.h"
#include "downloading/failures.h"

#include <system_error>

std::string shown_folder(const std::filesystem::path &absolute)
{
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    // An unreadable working directory leaves this empty, which selects the absolute path below, as
    // does a folder with no relative form.
    const std::filesystem::path relative =
        failed ? std::filesystem::path() : absolute.lexically_relative(here);
    // From /home/u, /home/u/music is shown as "music", while /srv/music would begin with ".." and
    // stays absolute.
    const bool outside = relative.empty() || *relative.begin() == "..";
    return utf8_of_path(outside ? absolute : relative);
}

std::string stop_message(const std::exception &failure)
{
    const std::string stopped = "下载中断：";
    // A refusal without a code is worded as temporary and asks the user to try later.
    if (const auto *refusal = dynamic_cast<const service_refusal *>(&failure))
        return stopped + (refusal->code
                              ? "音乐服务拒绝了请求（" + std::to_string(*refusal->code) + "）"
                              : std::string("音乐服务暂时拒绝了请求，请稍后再试"));
    if (const auto *unavailable = dynamic_cast<const service_unavailable *>(&failure))
        return stopped + "音乐服务暂时不可用（" + std::to_string(unavailable->status) + "）";
    if (const auto *transfer = dynamic_cast<const transfer_error *>(&failure)) {
        const bool music = transfer->service == service_kind::music;
        // Any service other than music is named as the audio service.
        const std::string service = music ? "音乐服务" : "音频服务";
        switch (transfer->fault) {
        case transfer_fault::certificate:
            return stopped + service + "的证书无效";
        case transfer_fault::cut_off:
            return stopped + "传输中断";
        case transfer_fault::too_large:
        case transfer_fault::redirect:
            // A lookup's reply beyond its limit, or redirected nowhere, is no reply to read.
            return stopped + (music ? "音乐服务的回复无法识别" : "传输中断");
        case transfer_fault::unreachable:
        case transfer_fault::other:
            return stopped + "无法连接" + service;
        }
    }
    if (dynamic_cast<const unusable_reply *>(&failure))
        return stopped + "音乐服务的回复无法识别";
    if (const auto *disk = dynamic_cast<const disk_error *>(&failure))
        return stopped + "无法写入 " + shown_folder(disk->folder);
    return stopped + "未知错误";
}
