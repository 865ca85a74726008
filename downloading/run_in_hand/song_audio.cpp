#include "downloading/disk/utf8_path.h"
#include "downloading/failures.h"
#include "downloading/net/tried_again.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/run_in_hand/song_in_hand.h"
#include "downloading/service/reply_reading.h"
#include "downloading/service/withheld_song.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/short_audio.h"

namespace {

// What fails one song and not the run: the faults of its own answer, and a refused certificate
// of a host its redirects led to. A first host unreachable or not to be trusted, and faults that
// persist after their tries, meet every song: they stop the run.
bool fails_only_the_song(const transfer_error &failure)
{
    switch (failure.fault) {
    case transfer_fault::too_large:
    case transfer_fault::redirect:
    case transfer_fault::other:
        return true;
    case transfer_fault::certificate:
        return failure.redirected;
    case transfer_fault::unreachable:
    case transfer_fault::cut_off:
        return false;
    }
    return false;
}

std::string reason_for_user(transfer_fault fault)
{
    switch (fault) {
    case transfer_fault::too_large:
        return "文件超过大小上限";
    case transfer_fault::redirect:
        return "音频地址的重定向无效";
    case transfer_fault::certificate:
        return "音频服务器的证书无效";
    default:
        return "传输失败";
    }
}

bool is_server_error(long status)
{
    return status >= 500 && status <= 599;
}

// The music service's code in an answer that is no song; none when it is not its JSON.
std::optional<std::int64_t> service_code_of(const std::string &body)
{
    try {
        return read_service_code(parse_json_reply(body));
    } catch (const unusable_reply &) {
        return std::nullopt;
    }
}

} // namespace

void run_in_hand::advance_audio(song_in_hand &song)
{
    using step = song_in_hand::audio_step;
    const auto now = std::chrono::steady_clock::now();
    switch (song.audio) {
    case step::looking:
        return;
    case step::cover:
        // Its first byte goes to disk behind the tag, which holds the cover.
        if (std::optional<song_tags> tags = tags_with_cover(song.id, song.details)) {
            song.tags = std::move(*tags);
            song.audio = step::ready;
        } else {
            return;
        }
        [[fallthrough]];
    case step::ready: {
        const std::string url = audio_address(song);
        if (now < song.retry_at || !take_turn(url, now))
            return;
        song.audio_sent_at = now;
        // A new file for every try: nothing of a broken one is kept.
        song.into = std::make_unique<audio_sink>(disk, folder, song.details.duration);
        song.audio_result.reset();
        song.audio_transfer = client.transfers().start(
            {url, redirects::http_or_https, codings::identity, endpoints.max_song_size, {}},
            *song.into, [&song](const transfer_result &result) { song.audio_result = result; });
        song.audio = step::asking;
        return;
    }
    case step::asking:
        give_tag_when_due(song);
        // A disk that fails while the song arrives stops the run.
        if (song.into->file && song.into->file->ended())
            (void)song.into->file->ending();
        // A song all in still waits for its tag; a broken one is tried again without it.
        if (song.audio_result && (song.audio_result->failure || !song.into->wants_tag()))
            audio_ended(song);
        return;
    case step::naming:
        if (!song.into->file->ended())
            return;
        switch (song.into->file->ending()) {
        case song_download::ending::saved:
            song.saved = true;
            list_song(song.file_name, song.details, song.at);
            break;
        case song_download::ending::kept:
            // Put there meanwhile by another run of the same song: it is the song, on disk.
            stderr_line(utf8_of_path(folder / path_of_utf8(song.file_name)) +
                        " appeared meanwhile, holding this song, and was kept");
            song.saved = true;
            list_song(song.file_name, song.details, song.at);
            break;
        case song_download::ending::name_taken: {
            // Taken since it was looked at: by another program, a second Melvoran, or a song of
            // this run whose name the folder does not tell from this one's. The song takes the
            // next name free in the run, as a song of the same name would.
            std::string next = names.claim(song.name);
            stderr_line(utf8_of_path(folder / path_of_utf8(song.file_name)) +
                        " appeared meanwhile and was kept; the song is saved as " + next);
            song.file_name = std::move(next);
            song.into->file->finish(song.file_name);
            return;
        }
        case song_download::ending::no_audio:
            fail_song(song.file_name, "未得到音频（只有标签）",
                      "the audio answer held no audio besides the service's own ID3 tags", song.at);
            break;
        case song_download::ending::too_short: {
            // Left unnamed, so that the next run asks for it again.
            const std::chrono::milliseconds came = *song.into->file->audio_length();
            const std::chrono::milliseconds track = *song.details.duration;
            fail_song(song.file_name,
                      song.details.short_reason.value_or(short_audio_reason(came, track)),
                      "the audio's MPEG frames last " + std::to_string(came.count()) +
                          " ms, under half of the track's " + std::to_string(track.count()) + " ms",
                      song.at);
            break;
        }
        }
        song.audio = step::over;
        return;
    case step::over:
        return;
    }
}

void run_in_hand::try_audio_again(song_in_hand &song, std::chrono::milliseconds wait)
{
    song.into.reset();
    song.retry_at = std::chrono::steady_clock::now() + wait;
    ++song.tries;
    song.audio = song_in_hand::audio_step::ready;
}

void run_in_hand::audio_ended(song_in_hand &song)
{
    const std::string url = audio_address(song);
    const transfer_result result = *song.audio_result;
    song.audio_transfer.reset();
    song.audio_result.reset();
    const bool tries_left = song.tries < endpoints.transient_waits.size();

    if (result.failure) {
        try {
            std::rethrow_exception(result.failure);
        } catch (transfer_error &failure) {
            failure.service = service_kind::audio;
            if (is_transient(failure.fault) && tries_left) {
                stderr_line(std::string(failure.what()) + "; trying again");
                try_audio_again(song, endpoints.transient_waits[song.tries]);
                return;
            }
            if (!fails_only_the_song(failure))
                throw;
            fail_song(song.file_name, reason_for_user(failure.fault), failure.what(), song.at);
            song.audio = song_in_hand::audio_step::over;
            return;
        }
    }

    const reply_head &head = result.head;
    // The media address's own answer, or the CDN's it redirected to.
    const std::string &from = head.address.empty() ? url : head.address;
    std::optional<std::string> asked;
    if (!song.into->file) {
        asked = status_asking_to_wait(head.status);
        if (!asked && patience.on_music_service(from))
            asked = code_asking_to_wait(service_code_of(song.into->other));
    }
    if (asked && patience.on_music_service(from)) {
        patience.refused(url, song.audio_sent_at, clock::now());
        music_service_refused_audio(song, head, *asked);
        return;
    }
    patience.answered(url);
    media_refused_since.reset();
    if (!song.into->file) {
        // A host asking to wait holds every new request to it, this song's next try too.
        if (asked) {
            const std::chrono::milliseconds wait =
                endpoints.wait_asked(head.retry_after, endpoints.transient_waits.empty()
                                                           ? std::chrono::milliseconds(0)
                                                           : endpoints.transient_waits.back());
            patience.hold(from, clock::now() + wait);
        }
        if (is_server_error(head.status) && tries_left) {
            stderr_line("GET " + url + " answered status " + std::to_string(head.status) +
                        "; trying again");
            try_audio_again(song, endpoints.transient_waits[song.tries]);
            return;
        }
        if (is_service_404_page(head.address, endpoints.music.host)) {
            // Asked for all the same: the privileges may be wrong about an anonymous listener.
            fail_song(song.file_name, withheld_song_failure(song.details.withheld),
                      "the audio request led to the music service's page for a song it does not "
                      "serve, " +
                          head.address,
                      song.at);
            song.audio = song_in_hand::audio_step::over;
            return;
        }
        fail_song(song.file_name, "未得到音频（HTTP " + std::to_string(head.status) + "）",
                  "the audio request answered status " + std::to_string(head.status) + ", type \"" +
                      head.content_type + "\", " +
                      (head.length < 0 ? std::string("no length")
                                       : std::to_string(head.length) + " bytes") +
                      " declared",
                  song.at);
        song.audio = song_in_hand::audio_step::over;
        return;
    }
    song.into->file->finish(song.file_name);
    song.audio = song_in_hand::audio_step::naming;
}

void run_in_hand::music_service_refused_audio(song_in_hand &song, const reply_head &head,
                                              const std::string &asked)
{
    const std::string url = audio_address(song);
    const auto now = clock::now();
    // As a lookup is: asked again after a wait that holds every request to the service, the
    // next run's too once this song has had its tries.
    const bool tries_spent = song.refusals >= endpoints.refusal_waits.size();
    const std::chrono::milliseconds wait = endpoints.refusal_wait(head.retry_after, song.refusals);
    patience.hold(url, now + wait);
    if (tries_spent) {
        fail_song(song.file_name, "音乐服务暂时拒绝了请求",
                  "the music service still asks to wait (" + asked + ") after " +
                      std::to_string(song.refusals + 1) + " tries of GET " + url,
                  song.at);
        song.audio = song_in_hand::audio_step::over;
    } else {
        ++song.refusals;
        song.into.reset();
        song.audio = song_in_hand::audio_step::ready;
    }
    // A service that answers none of the songs for long refuses the client, not a moment's
    // load: the songs not asked for would only be refused in turn.
    if (!media_refused_since)
        media_refused_since = now;
    if (now - *media_refused_since >= endpoints.media_refused_for)
        throw service_refusal("the music service refused the songs' media addresses for " +
                                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                                     now - *media_refused_since)
                                                     .count()) +
                                  " s without one answered (" + asked + ")",
                              std::nullopt);
    if (!tries_spent)
        stderr_line("the music service asks to wait (" + asked + ") for the audio of " +
                    song.file_name + "; asking again in " + std::to_string(wait.count()) + " ms");
}
