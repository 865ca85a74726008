#include "downloading/couldmusic.h"
#include "downloading/path_safe_name.h"
#include "downloading/service_query.h"
#include "downloading/song_download.h"
#include "downloading/tried_again.h"

#include <QDir>
#include <QFileInfo>

#include <iostream>
#include <memory>

QString couldmusic::audio_address(const QString &id) const
{
    // Without a resolver of the user's choice, the music service's own address, which redirects
    // to the audio on its CDN.
    if (endpoints.resolver.host.isEmpty())
        return endpoints.music.origin() + media_query(id);
    return endpoints.resolver.origin() + resolver_query(id);
}

void couldmusic::fetch_song(const QString &id, const QString &file_name)
{
    const QString url = audio_address(id);
    const auto &waits = endpoints.transient_waits;
    for (std::size_t tries = 0;; ++tries) {
        // A new file for every try: nothing of a broken one is kept.
        auto into = std::make_unique<song_download>(save_path);
        reply_head head;
        try {
            head = session().get(
                url, redirects::http_or_https, *into, endpoints.max_song_size,
                [this](qint64 received, qint64 length) { process_within_song(received, length); });
        } catch (transfer_error &failure) {
            failure.service = service_kind::audio;
            if (!is_transient(failure.fault) || tries >= waits.size())
                throw;
            std::cerr << "melvoran: " << failure.what() << "; trying again\n";
            into.reset();
            wait_for(waits[tries]);
            continue;
        }
        if (head.status >= 500 && head.status <= 599 && tries < waits.size()) {
            std::cerr << "melvoran: song " << id.toStdString() << ": status " << head.status
                      << "; trying again\n";
            into.reset();
            wait_for(waits[tries]);
            continue;
        }

        if (!into->received()) {
            ++failed_songs;
            std::cerr << "melvoran: song " << id.toStdString()
                      << " not saved: the audio request answered status " << head.status
                      << ", type \"" << head.content_type.toStdString() << "\", "
                      << (head.length < 0 ? std::string("no length")
                                          : std::to_string(head.length) + " bytes")
                      << " declared\n";
        } else if (!into->commit(file_name)) {
            std::cerr << "melvoran: "
                      << QDir::toNativeSeparators(QDir(save_path).filePath(file_name)).toStdString()
                      << " appeared meanwhile and was kept\n";
        }
        return;
    }
}

void couldmusic::download()
{
    index = 0;
    for (const auto &[key, id] : song_list) {
        ++index;
        const QString file_name = song_file_name(key);
        const QString path = QDir(save_path).filePath(file_name);
        song_name.set(file_name);

        const QFileInfo existing(path);
        if (existing.isFile()) {
            // Kept as it is, and not fetched: a second run of a playlist costs no transfer.
        } else if (existing.exists() || existing.isSymLink()) {
            throw disk_error("cannot save " + QDir::toNativeSeparators(path).toStdString() +
                                 ": something that is not a file is in the way",
                             save_path);
        } else {
            fetch_song(id, file_name);
        }

        process();
        if (window_closed())
            throw run_ended("window closed, run ended after " + std::to_string(index) + " of " +
                            std::to_string(song_list.size()) + " songs");
    }
    // Every track of the playlist failed before it could be fetched.
    if (song_list.empty() && failed_songs > 0)
        song_name.set(QStringLiteral("下载完成，%1 首失败").arg(failed_songs));
}
