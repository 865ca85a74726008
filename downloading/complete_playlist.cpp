#include "downloading/couldmusic.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/service/playlist_track_ids.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"
#include "downloading/stderr_line.h"

#include <unordered_map>
#include <unordered_set>

void couldmusic::complete_playlist(const std::string &playlist_id_text,
                                   const song_list_map &carried)
{
    const std::string playlist = "playlist " + playlist_id_text;
    // Every track in the playlist's order; a reply that lies about them stops the run.
    const std::vector<std::string> ids =
        read_track_ids(ask_music_service(playlist_track_ids_query(playlist_id_text)));

    std::unordered_map<std::string, named_song> names; // id to name and details
    for (std::size_t at = 0; const auto &[name, id] : carried)
        names.emplace(id, named_song{name, carried.details_at(at++)});
    std::vector<std::string> unknown;
    std::unordered_set<std::string> asked;
    for (const std::string &id : ids)
        if (!names.contains(id) && asked.insert(id).second)
            unknown.push_back(id);
    for (const std::string &query : song_detail_queries(unknown)) {
        try {
            for (auto &[id, song] : read_song_names(ask_music_service(query)))
                if (asked.contains(id))
                    names.insert_or_assign(id, std::move(song));
        } catch (const unusable_reply &failure) {
            stderr_line(playlist + ": song names not usable: " + failure.what());
        }
    }

    // A track listed twice is one song, and fails once.
    std::unordered_set<std::string> nameless;
    for (const std::string &id : ids) {
        const auto song = names.find(id);
        if (song != names.end())
            // A track listed twice is stored once: moving its entry out costs the second nothing.
            song_list.store(std::move(song->second.name), id, std::move(song->second.details));
        else if (nameless.insert(id).second)
            current_run().count_failed("歌曲 " + id, "音乐服务没有给出歌名");
    }
    // One line for them all: a playlist may lack the names of thousands.
    if (!nameless.empty()) {
        stderr_line(playlist + ": the music service named no song for " +
                    std::to_string(nameless.size()) + " of its " + std::to_string(ids.size()) +
                    " tracks; they count as failed");
    }
}
