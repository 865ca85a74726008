#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/run_in_hand/song_in_hand.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/lrc_header.h"
#include "downloading/tags/lyric_file_name.h"
#include "downloading/tags/lyrics_reply.h"
#include "downloading/tags/merged_lyrics.h"

#include <algorithm>
#include <optional>

namespace {

// Refusals of lyric requests one after another that end the run's lyrics: the service is then
// refusing the client, not a moment's load, and asking on would only bring the refusal that
// stops a run on the next lookup sooner.
constexpr int lyric_refusals_that_end_lyrics = 3;

} // namespace

void run_in_hand::advance_lyrics(song_in_hand &song)
{
    using step = song_in_hand::lyric_step;
    // Lyrics go only beside a song that has its name.
    if (song.audio == song_in_hand::audio_step::over && !song.saved &&
        song.lyric != step::writing) {
        song.lyric = step::over;
        return;
    }
    switch (song.lyric) {
    case step::ready: {
        if (lyrics_given_up) {
            song.lyric = step::over;
            return;
        }
        const std::string url = endpoints.music.origin() + lyric_query(song.id);
        const auto now = clock::now();
        if (!take_turn(url, now))
            return;
        song.lyric_sent_at = now;
        song.lyrics.clear();
        song.lyrics.transfer = client.transfers().start(
            {url, redirects::https_only, codings::any, client.reply_limit(), {}}, song.lyrics.sink,
            [&song](const transfer_result &result) { song.lyrics.result = result; });
        song.lyric = step::asking;
        return;
    }
    case step::asking:
        if (!song.lyrics.result)
            return;
        lyrics_ended(song);
        if (song.lyric != step::held)
            return;
        [[fallthrough]];
    case step::held:
        if (song.audio != song_in_hand::audio_step::over)
            return;
        song.lyric_file = std::make_unique<song_writer>(disk, folder, std::move(song.lyric_bytes),
                                                        lyric_file_name(song.file_name));
        song.lyric = step::writing;
        return;
    case step::writing:
        if (!song.lyric_file->ended())
            return;
        try {
            if (song.lyric_file->ending() == song_download::ending::name_taken)
                stderr_line("the lyrics of " + song.file_name +
                            " were there already and were kept");
        } catch (const disk_error &failure) {
            // Lyrics never fail their song.
            stderr_line("no lyrics for " + song.file_name + ": " + failure.what());
        }
        song.lyric = step::over;
        return;
    case step::over:
        return;
    }
}

void run_in_hand::lyrics_ended(song_in_hand &song)
{
    using step = song_in_hand::lyric_step;
    const transfer_result result = *song.lyrics.result;
    song.lyrics.transfer.reset();
    song.lyric = step::over;
    try {
        if (result.failure)
            std::rethrow_exception(result.failure);
        const long status = result.head.status;
        // Asked to wait as a lookup would be.
        std::optional<std::string> refused = status_asking_to_wait(status);
        if (!refused && !is_success(status)) {
            stderr_line("no lyrics for " + song.file_name + ": status " + std::to_string(status));
            return;
        }
        boost::json::value document;
        if (!refused) {
            document = parse_json_reply(song.lyrics.body);
            refused = code_asking_to_wait(read_service_code(document));
        }
        const std::string url = endpoints.music.origin() + lyric_query(song.id);
        if (refused) {
            host_refused(url, song.lyric_sent_at, clock::now());
            if (++lyric_refusals >= lyric_refusals_that_end_lyrics) {
                lyrics_given_up = true;
                stderr_line("the music service refused the lyrics of " + song.file_name + " (" +
                            *refused + "), " + std::to_string(lyric_refusals) +
                            " times in a row; no more lyrics are asked for in this run");
                return;
            }
            // Every lyric request waits, and this one is asked again after the wait.
            const auto place = static_cast<std::size_t>(lyric_refusals - 1);
            const std::chrono::milliseconds wait = endpoints.wait_asked(
                result.head.retry_after,
                endpoints.refusal_waits.empty()
                    ? std::chrono::milliseconds(0)
                    : endpoints.refusal_waits[std::min(place, endpoints.refusal_waits.size() - 1)]);
            waits.hold(endpoints.music.origin(), std::chrono::steady_clock::now() + wait);
            stderr_line("the music service refused the lyrics of " + song.file_name + " (" +
                        *refused + "); lyrics are asked for again in " +
                        std::to_string(wait.count()) + " ms");
            song.lyric = step::ready;
            return;
        }
        host_answered(url);
        lyric_refusals = 0;
        const std::optional<song_lyrics> lyrics = read_lyrics(document);
        if (!lyrics)
            return;
        song.lyric_bytes = lrc_file_bytes(lrc_header(song.details),
                                          merged_lyrics(lyrics->original, lyrics->translation));
        song.lyric = step::held;
    } catch (const transfer_error &failure) {
        stderr_line("no lyrics for " + song.file_name + ": " + failure.what());
    } catch (const unusable_reply &failure) {
        stderr_line("no lyrics for " + song.file_name + ": " + failure.what());
    }
}
