/*
 * Asks for one song's lyrics, merges the original with the translation and writes them to a file
 * named after the song's. A refusal, whether told by the status or by a code inside the reply,
 * sets lyrics_refused, and later calls then return at once. The failures caught at the end only
 * put a line on stderr and leave that flag alone, so the next song's lyrics are still asked for.
 */
#include "downloading/couldmusic.h"
#include "downloading/disk/song_file.h"
#include "downloading/service/reply_reading.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/lyric_file_name.h"
#include "downloading/tags/lyrics_reply.h"
#include "downloading/tags/merged_lyrics.h"

#include <optional>

void couldmusic::save_lyrics(const std::string &id, const std::string &file_name)
{
    // Lyrics are an extra: after a refusal, asking for more would only bring the refusal that
    // stops a run on the next lookup sooner.
    if (lyrics_refused)
        return;
    const std::string address = endpoints.music.origin() + lyric_query(id);
    try {
        const http_reply reply =
            session().get(address, redirects::https_only,
                          [this](std::int64_t, std::int64_t) { keep_window_alive(); });
        // Asked to wait as a lookup would be, which a lookup waits out.
        std::optional<std::string> refused = status_asking_to_wait(reply.status);
        // A status that asks to wait is let past, so that it sets the flag below instead of being
        // reported as this song's failure alone.
        if (!refused && !is_success(reply.status)) {
            stderr_line("no lyrics for " + file_name + ": status " + std::to_string(reply.status));
            return;
        }
        boost::json::value document;
        // A reply refused by its status is not parsed: its body need not be JSON, and an exception
        // here would skip setting lyrics_refused.
        if (!refused) {
            document = parse_json_reply(reply.body);
            refused = code_asking_to_wait(read_service_code(document));
        }
        if (refused) {
            lyrics_refused = true;
            stderr_line("the music service refused the lyrics of " + file_name + " (" + *refused +
                        "); no more lyrics are asked for in this run");
            return;
        }
        const std::optional<song_lyrics> lyrics = read_lyrics(document);
        if (!lyrics)
            return;
        song_file into(save_path);
        const std::string bytes =
            lrc_file_bytes(merged_lyrics(lyrics->original, lyrics->translation));
        into.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        if (!into.commit(lyric_file_name(file_name)))
            stderr_line("the lyrics of " + file_name + " were there already and were kept");
    } catch (const transfer_error &failure) {
        stderr_line("no lyrics for " + file_name + ": " + failure.what());
    } catch (const unusable_reply &failure) {
        stderr_line("no lyrics for " + file_name + ": " + failure.what());
    } catch (const disk_error &failure) {
        stderr_line("no lyrics for " + file_name + ": " + failure.what());
    }
}
