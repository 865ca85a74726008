#include "downloading/couldmusic.h"
#include "downloading/run_in_hand/run_in_hand.h"

void couldmusic::reset()
{
    // The run's end: its transfers end, and its disk workers finish with the window alive.
    this_run.reset();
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
