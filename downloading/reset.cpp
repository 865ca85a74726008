#include "downloading/couldmusic.h"

void couldmusic::reset()
{
    song_id.set(QString());
    playlist_id.set(QString());
    song_list.clear();
    var.set(QStringLiteral("开始"));
    index = 0;
    save_path = base_save_folder();
}
