#include "downloading/couldmusic.h"

void couldmusic::reset()
{
    // An entry changed during the run holds the user's next ID: only the run's own is cleared.
    if (song_id.get() == started_song_text)
        song_id.set({});
    if (playlist_id.get() == started_playlist_text)
        playlist_id.set({});
    song_list.clear();
    var.set("开始");
    index = 0;
    save_path = base_save_folder();
}
