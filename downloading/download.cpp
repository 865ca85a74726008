#include "downloading/couldmusic.h"
#include "downloading/path_safe_name.h"
#include "downloading/service_query.h"
#include "downloading/song_download.h"

#include <QDir>
#include <QFileInfo>

#include <iostream>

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
            if (endpoints.resolver.host.isEmpty())
                throw std::runtime_error("no audio resolver host: build with "
                                         "-DMELVORAN_RESOLVER_HOST=<host>");
            song_download into(save_path);
            const reply_head head = session().get(
                endpoints.resolver.origin() + resolver_query(id), redirects::http_or_https, into,
                endpoints.max_song_size,
                [this](qint64 received, qint64 length) { process_within_song(received, length); });
            if (!into.received()) {
                ++failed_songs;
                std::cerr << "melvoran: song " << id.toStdString()
                          << " not saved: the resolver answered status " << head.status
                          << ", type \"" << head.content_type.toStdString() << "\", "
                          << (head.length < 0 ? std::string("no") : std::to_string(head.length))
                          << " bytes declared\n";
            } else if (!into.commit(file_name)) {
                std::cerr << "melvoran: " << QDir::toNativeSeparators(path).toStdString()
                          << " appeared meanwhile and was kept\n";
            }
        }

        process();
        if (window_closed())
            throw run_ended("window closed, run ended after " + std::to_string(index) + " of " +
                            std::to_string(song_list.size()) + " songs");
    }
}
