#include "downloading/couldmusic.h"
#include "downloading/path_safe_name.h"
#include "downloading/save_song_file.h"
#include "downloading/service_query.h"

#include <QDir>
#include <QFileInfo>

#include <iostream>

namespace {

// What the resolver sends for a song it cannot serve. Saving it would keep the bad file forever,
// since an existing file is never replaced.
bool is_audio(const http_reply &reply, qint64 body_size)
{
    if (reply.status < 200 || reply.status > 299 || body_size == 0)
        return false;
    const QString type = reply.content_type.section(u';', 0, 0).trimmed().toLower();
    return type != u"text/html" && type != u"text/plain" && type != u"application/json";
}

} // namespace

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
                             ": something that is not a file is in the way");
        } else {
            if (endpoints.resolver.host.isEmpty())
                throw std::runtime_error("no audio resolver host: build with "
                                         "-DMELVORAN_RESOLVER_HOST=<host>");
            // The song goes to disk as it arrives, as a file download does: no copy of it in
            // memory and no second pass over its bytes once the transfer is done.
            song_file file(save_path);
            const http_reply reply = session().get(endpoints.resolver.origin() + resolver_query(id),
                                                   redirects::http_or_https, file.device());
            if (!is_audio(reply, file.size())) {
                ++failed_songs;
                std::cerr << "melvoran: song " << id.toStdString()
                          << " not saved: the resolver answered status " << reply.status
                          << ", type \"" << reply.content_type.toStdString() << "\", "
                          << file.size() << " bytes\n";
            } else if (!file.save_as(file_name)) {
                std::cerr << "melvoran: " << QDir::toNativeSeparators(path).toStdString()
                          << " appeared meanwhile and was kept\n";
            }
        }

        process();
        if (window_shown && !root->isVisible()) {
            std::cerr << "melvoran: window closed, run ended after " << index << " of "
                      << song_list.size() << " songs\n";
            return;
        }
    }
}
