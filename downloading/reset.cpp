#include "downloading/couldmusic.h"
#include "downloading/run_in_hand/run_in_hand.h"

void couldmusic::end_run_in_hand()
{
    // The run's end: its transfers end, and its disk workers finish with the window alive.
    this_run.reset();
    song_list.clear();
    index = 0;
    save_path = base_save_folder();
}

void couldmusic::reset()
{
    end_run_in_hand();
    library_client.reset();
    library_count.clear();
    // An entry changed during the run holds the user's next ID: only the run's own is cleared.
    if (song_id.get() == started_song_text)
        song_id.set({});
    if (playlist_id.get() == started_playlist_text)
        playlist_id.set({});
    var.set("开始");
}
