#include "downloading/net/transfer_set.h"
#include "downloading/patience/lyric_policy.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/run_in_hand/song_in_hand.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/id3v2_tag.h"
#include "downloading/tags/lrc_header.h"
#include "downloading/tags/lyric_file_name.h"
#include "downloading/tags/lyrics_reply.h"
#include "downloading/tags/merged_lyrics.h"

#include <algorithm>
#include <optional>

namespace {

// Lyrics still waiting for the service's answer: asked for, or to be.
std::size_t unanswered(const std::deque<std::shared_ptr<lyrics_in_hand>> &queue)
{
    return static_cast<std::size_t>(
        std::count_if(queue.begin(), queue.end(), [](const std::shared_ptr<lyrics_in_hand> &l) {
            return l->now == lyrics_in_hand::step::queued || l->now == lyrics_in_hand::step::asking;
        }));
}

} // namespace

void run_in_hand::ask_for_lyrics(song_in_hand &song)
{
    if (!song.details.has_lyrics || lyrics_policy.turn_of(song.at) == lyric_policy::turn::none)
        return;
    song.lyrics =
        std::make_shared<lyrics_in_hand>(client.transfers(), song.at, song.id, song.details);
    // In the run's order, whatever order the songs were looked at in.
    const auto later = std::find_if(
        lyric_queue.begin(), lyric_queue.end(),
        [at = song.at](const std::shared_ptr<lyrics_in_hand> &queued) { return queued->at > at; });
    lyric_queue.insert(later, song.lyrics);
    // Asked for at once when the service gives a turn, so that they may be in hand before the
    // song's tag is written.
    advance_lyrics(*song.lyrics);
}

void run_in_hand::lyrics_from_tag(song_in_hand &song, const std::string &text)
{
    song.lyrics =
        std::make_shared<lyrics_in_hand>(client.transfers(), song.at, song.id, song.details);
    song.lyrics->text = text;
    song.lyrics->file_bytes = lrc_file_bytes(lrc_header(song.details), text);
    song.lyrics->now = lyrics_in_hand::step::held;
    const auto later = std::find_if(
        lyric_queue.begin(), lyric_queue.end(),
        [at = song.at](const std::shared_ptr<lyrics_in_hand> &queued) { return queued->at > at; });
    lyric_queue.insert(later, song.lyrics);
}

void run_in_hand::give_tag_when_due(song_in_hand &song)
{
    if (!song.into || !song.into->wants_tag())
        return;
    // A request in transfer ends soon, and its song waits for it behind the back-pressure; one
    // that waits for a turn or after a refusal holds up no song, nor does a reply that trickles
    // for longer than a round trip takes.
    if (song.lyrics && song.lyrics->now == lyrics_in_hand::step::asking &&
        clock::now() - song.lyrics->sent_at < endpoints.tag_waits_for_lyrics)
        return;
    give_tag(song);
}

void run_in_hand::give_tag(song_in_hand &song)
{
    song_tags tags = song.tags;
    // None while they are still to come: they go beside the song when they do.
    if (song.lyrics) {
        tags.lyrics = song.lyrics->text;
        song.lyrics->in_tag = song.lyrics->text.has_value();
    }
    song.into->give_tag(render_id3v2_3(tags));
}

void run_in_hand::name_songs_all_in()
{
    for (const auto &song : in_hand) {
        if (song->audio != song_in_hand::audio_step::asking || !song->audio_result ||
            song->audio_result->failure || !song->into->wants_tag())
            continue;
        give_tag(*song);
        song->into->file->finish(song->file_name);
    }
}

void run_in_hand::song_left(const song_in_hand &song)
{
    if (!song.lyrics)
        return;
    song.lyrics->song_over = true;
    if (song.saved)
        song.lyrics->song_file = song.file_name;
}

void run_in_hand::advance_lyrics(lyrics_in_hand &lyrics)
{
    using step = lyrics_in_hand::step;
    // Lyrics go only beside a song that has its name.
    if (lyrics.song_over && !lyrics.song_file && lyrics.now != step::writing) {
        lyrics.now = step::over;
        return;
    }
    switch (lyrics.now) {
    case step::queued: {
        switch (lyrics_policy.turn_of(lyrics.at)) {
        case lyric_policy::turn::ask:
            break;
        case lyric_policy::turn::wait:
            return;
        case lyric_policy::turn::none:
            lyrics.now = step::over;
            return;
        }
        const std::string url = endpoints.music.origin() + lyric_query(lyrics.id);
        const auto now = clock::now();
        if (now < lyrics.retry_at || !take_turn(url, now))
            return;
        lyrics_policy.asking(lyrics.at);
        ++lyrics.tries;
        lyrics.sent_at = now;
        lyrics.cookies_at_send = client.transfers().cookies_held();
        lyrics.reply.clear();
        lyrics.reply.transfer = client.transfers().start(
            {url, redirects::https_only, codings::any, endpoints.max_lyrics_size, {}, {}},
            lyrics.reply.sink,
            [&lyrics](const transfer_result &result) { lyrics.reply.result = result; });
        lyrics.now = step::asking;
        return;
    }
    case step::asking:
        if (!lyrics.reply.result)
            return;
        lyrics_ended(lyrics);
        if (lyrics.now != step::held)
            return;
        [[fallthrough]];
    case step::held:
        if (!lyrics.song_file)
            return;
        if (lyrics.in_tag && lyrics.text->empty()) {
            lyrics.now = step::over;
            return;
        }
        lyrics.file = std::make_unique<song_writer>(disk, folder, std::move(lyrics.file_bytes),
                                                    lyric_file_name(*lyrics.song_file));
        lyrics.now = step::writing;
        return;
    case step::writing:
        if (!lyrics.file->ended())
            return;
        try {
            if (lyrics.file->ending() == song_download::ending::name_taken)
                stderr_line("the lyrics of " + *lyrics.song_file +
                            " were there already and were kept");
        } catch (const disk_error &failure) {
            // Lyrics never fail their song.
            stderr_line("no lyrics for " + *lyrics.song_file + ": " + failure.what());
        }
        lyrics.now = step::over;
        return;
    case step::over:
        return;
    }
}

void run_in_hand::lyrics_ended(lyrics_in_hand &lyrics)
{
    using step = lyrics_in_hand::step;
    const transfer_result result = *lyrics.reply.result;
    lyrics.reply.transfer.reset();
    lyrics.now = step::over;
    const std::string of = "the lyrics of song " + lyrics.id;
    try {
        if (result.failure)
            std::rethrow_exception(result.failure);
        const long status = result.head.status;
        if (lyrics_policy.unavailable_alone(lyrics.at, status, result.head.retry_after,
                                            unanswered(lyric_queue))) {
            lyrics_unavailable(lyrics);
            return;
        }
        if (const std::optional<std::string> refused = status_asking_to_wait(status)) {
            lyrics_refused(lyrics, *refused, result.head.retry_after);
            return;
        }
        if (!is_success(status)) {
            stderr_line("could not get " + of + ": status " + std::to_string(status));
            return;
        }
        const boost::json::value document = parse_json_reply(lyrics.reply.body);
        const std::optional<std::int64_t> code = read_service_code(document);
        if (const std::optional<std::string> refused = code_asking_to_wait(code)) {
            lyrics_refused(lyrics, *refused, result.head.retry_after);
            return;
        }
        if (lyric_policy::refuses_client(code, lyrics.cookies_at_send)) {
            const auto now = clock::now();
            const std::string url = endpoints.music.origin() + lyric_query(lyrics.id);
            patience.refused(url, lyrics.sent_at, now);
            patience.hold(url,
                          now + lyrics_policy.refused(lyrics.tries, lyrics.sent_at, -1, now).wait);
            give_up_lyrics("code " + std::to_string(*code));
            return;
        }
        if (lyric_policy::wants_cookie(code)) {
            // Refused for the cookie it could not carry: asked again once the service set one.
            if (client.transfers().cookies_held() > 0 && lyric_policy::tries_left(lyrics.tries)) {
                stderr_line("the music service refused " + of + " with code " +
                            std::to_string(*code) + " and set a cookie; asking again with it");
                lyrics.now = step::queued;
            } else {
                stderr_line("could not get " + of + ": code " + std::to_string(*code));
            }
            return;
        }
        patience.answered(endpoints.music.origin() + lyric_query(lyrics.id));
        lyrics_policy.answered();
        if (code && *code != 200) {
            // Not the service's word that there are none: the next run asks again.
            stderr_line("could not get " + of + ": code " + std::to_string(*code));
            return;
        }
        const std::optional<song_lyrics> read = read_lyrics(document);
        lyrics.text = read ? merged_lyrics(read->original, read->translation) : std::string();
        // None at all: a .lrc of the header alone says so for a song whose tag cannot.
        lyrics.file_bytes = lrc_file_bytes(lrc_header(lyrics.details), *lyrics.text);
        lyrics.now = step::held;
    } catch (const transfer_error &failure) {
        stderr_line("could not get " + of + ": " + failure.what());
    } catch (const unusable_reply &failure) {
        stderr_line("could not get " + of + ": " + failure.what());
    }
}

void run_in_hand::lyrics_refused(lyrics_in_hand &lyrics, const std::string &why,
                                 std::int64_t retry_after)
{
    const auto now = clock::now();
    const std::string url = endpoints.music.origin() + lyric_query(lyrics.id);
    patience.refused(url, lyrics.sent_at, now);
    const lyric_policy::refusal then =
        lyrics_policy.refused(lyrics.tries, lyrics.sent_at, retry_after, now);
    // Every request to the service waits, whether these lyrics are asked again or not: the
    // service asked it of the client, not of them.
    patience.hold(url, now + then.wait);
    switch (then.what) {
    case lyric_policy::refusal::give_up:
        give_up_lyrics(why + " for " + std::to_string(then.refused_for.count()) +
                       " s without a lyric answered");
        return;
    case lyric_policy::refusal::tries_spent:
        stderr_line("the music service refused the lyrics of song " + lyrics.id + " (" + why +
                    ") " + std::to_string(lyrics.tries) +
                    " times; the next run asks for them again");
        return;
    case lyric_policy::refusal::ask_again:
        break;
    }
    stderr_line("the music service refused the lyrics of song " + lyrics.id + " (" + why +
                "); asking again in " + std::to_string(then.wait.count()) + " ms");
    lyrics.now = lyrics_in_hand::step::queued;
}

void run_in_hand::lyrics_unavailable(lyrics_in_hand &lyrics)
{
    const std::optional<std::chrono::milliseconds> wait = lyrics_policy.own_wait(lyrics.tries);
    if (!wait) {
        stderr_line("the lyrics of song " + lyrics.id + " were unavailable (status 503) " +
                    std::to_string(lyrics.tries) + " times; the next run asks for them again");
        return;
    }
    lyrics.retry_at = clock::now() + *wait;
    stderr_line("the lyrics of song " + lyrics.id +
                " were unavailable (status 503); asking again in " + std::to_string(wait->count()) +
                " ms");
    lyrics.now = lyrics_in_hand::step::queued;
}

void run_in_hand::give_up_lyrics(const std::string &why)
{
    if (!lyrics_policy.give_up(why))
        return;
    stderr_line("the music service refuses lyric requests (" + why +
                "); no more lyrics are asked for in this run, and the next run asks once");
}
