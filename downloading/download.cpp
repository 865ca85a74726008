#include "downloading/couldmusic.h"
#include "downloading/disk/song_file_names.h"
#include "downloading/service/service_query.h"
#include "downloading/song_download.h"
#include "downloading/stderr_line.h"
#include "downloading/tried_again.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// What fails one song and not the run: the faults of its own answer, and a refused certificate
// of a host its redirects led to. A first host unreachable or not to be trusted, and faults that
// persist after their tries, meet every song: they stop the run.
bool fails_only_the_song(const transfer_error &failure)
{
    switch (failure.fault) {
    case transfer_fault::too_large:
    case transfer_fault::redirect:
    case transfer_fault::other:
        return true;
    case transfer_fault::certificate:
        return failure.redirected;
    case transfer_fault::unreachable:
    case transfer_fault::cut_off:
        return false;
    }
    return false;
}

QString reason_for_user(transfer_fault fault)
{
    switch (fault) {
    case transfer_fault::too_large:
        return QStringLiteral("文件超过大小上限");
    case transfer_fault::redirect:
        return QStringLiteral("音频地址的重定向无效");
    case transfer_fault::certificate:
        return QStringLiteral("音频服务器的证书无效");
    default:
        return QStringLiteral("传输失败");
    }
}

bool is_server_error(long status)
{
    return status >= 500 && status <= 599;
}

} // namespace

QString couldmusic::audio_address(const QString &id) const
{
    // Without a resolver of the user's choice, the music service's own address, which redirects
    // to the audio on its CDN.
    if (endpoints.resolver.host.isEmpty())
        return endpoints.music.origin() + media_query(id);
    return endpoints.resolver.origin() + resolver_query(id);
}

void couldmusic::fail_song(const QString &name, const QString &reason,
                           const std::string &full_reason)
{
    failures.push_back({name, reason});
    song_name.set_tip(failure_tip(failures));
    stderr_line(name.toStdString() + " not saved: " + full_reason);
}

void couldmusic::fetch_song(const QString &id, const QString &file_name)
{
    const QString url = audio_address(id);
    std::unique_ptr<song_download> into;
    reply_head head;
    try {
        head = tried_again(
            service_kind::audio, url.toStdString(), endpoints.transient_waits,
            [this](std::chrono::milliseconds wait) { wait_for(wait); }, is_server_error,
            [&] {
                // A new file for every try: nothing of a broken one is kept.
                into.reset();
                into = std::make_unique<song_download>(save_path);
                return session().get(url, redirects::http_or_https, *into, endpoints.max_song_size,
                                     [this](qint64 received, qint64 length) {
                                         process_within_song(received, length);
                                     });
            });
    } catch (const transfer_error &failure) {
        if (!fails_only_the_song(failure))
            throw;
        fail_song(file_name, reason_for_user(failure.fault), failure.what());
        return;
    }

    if (!into->received()) {
        fail_song(file_name, QStringLiteral("未得到音频（HTTP %1）").arg(head.status),
                  "the audio request answered status " + std::to_string(head.status) + ", type \"" +
                      head.content_type.toStdString() + "\", " +
                      (head.length < 0 ? std::string("no length")
                                       : std::to_string(head.length) + " bytes") +
                      " declared");
    } else if (!into->commit(file_name)) {
        stderr_line(QDir::toNativeSeparators(QDir(save_path).filePath(file_name)).toStdString() +
                    " appeared meanwhile and was kept");
    }
}

void couldmusic::download()
{
    index = 0;
    song_file_names names;
    for (const auto &[key, id] : song_list) {
        ++index;
        const QString file_name = names.claim(QString::fromStdString(key));
        const QString path = QDir(save_path).filePath(file_name);
        song_name.set(file_name);

        const QFileInfo existing(path);
        if (existing.isFile()) {
            // Kept as it is, and not fetched: a second run of a playlist costs no transfer.
        } else if (existing.exists() || existing.isSymLink()) {
            fail_song(file_name, QStringLiteral("已有同名的文件夹或链接"),
                      "something that is not a file is in the way at " +
                          QDir::toNativeSeparators(path).toStdString());
        } else {
            fetch_song(QString::fromStdString(id), file_name);
        }

        process();
        if (window_closed())
            throw run_ended("window closed, run ended after " + std::to_string(index) + " of " +
                            std::to_string(song_list.size()) + " songs");
    }
    // Every track of the playlist failed before it could be fetched.
    if (song_list.empty() && !failures.empty())
        song_name.set(QStringLiteral("下载完成，%1 首失败").arg(failures.size()));
}
