#include "downloading/song_download.h"

#include <utility>

bool is_song(const reply_head &head)
{
    if (head.status < 200 || head.status > 299)
        return false;
    const QString type = head.content_type.section(u';', 0, 0).trimmed().toLower();
    return type != u"text/html" && type != u"text/plain" && type != u"application/json";
}

song_download::song_download(QString folder_)
    : folder(std::move(folder_))
{
}

void song_download::begin(const reply_head &head)
{
    wanted = is_song(head);
    if (wanted)
        file.emplace(folder);
}

void song_download::take(const char *data, std::size_t size)
{
    // What is not a song is read to its end and dropped, so the connection stays usable.
    if (wanted)
        file->write(data, static_cast<qint64>(size));
}
