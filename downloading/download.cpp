#include "downloading/couldmusic.h"
#include "downloading/disk/entry_kind.h"
#include "downloading/disk/song_file_names.h"
#include "downloading/disk/song_ids_on_disk.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/service/service_query.h"
#include "downloading/song_download.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/lyric_file_name.h"
#include "downloading/tried_again.h"

#include <memory>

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

} // namespace

std::string couldmusic::audio_address(const std::string &id) const
{
    // Without a resolver of the user's choice, the music service's own address, which redirects
    // to the audio on its CDN.
    if (endpoints.resolver.host.empty())
        return endpoints.music.origin() + media_query(id);
    return endpoints.resolver.origin() + resolver_query(id);
}

void couldmusic::count_failed(const std::string &name, const std::string &reason)
{
    failures.push_back({name, reason});
    song_name.set_tip(failure_tip(failures));
}

void couldmusic::fail_song(const std::string &name, const std::string &reason,
                           const std::string &full_reason)
{
    count_failed(name, reason);
    stderr_line(name + " not saved: " + full_reason);
}

void couldmusic::fetch_song(const std::string &id, const std::string &file_name,
                            const song_details &details)
{
    const std::string url = audio_address(id);
    // Before the audio, whose first byte goes to disk behind the tag.
    const std::string tag = song_tag(id, details);
    std::unique_ptr<song_download> into;
    reply_head head;
    try {
        head = tried_again(
            service_kind::audio, url, endpoints.transient_waits,
            [this](std::chrono::milliseconds wait) { wait_for(wait); }, is_server_error,
            [&] {
                // A new file for every try: nothing of a broken one is kept.
                into.reset();
                into = std::make_unique<song_download>(save_path, tag);
                return session().get(url, redirects::http_or_https, *into, endpoints.max_song_size,
                                     [this](std::int64_t received, std::int64_t length) {
                                         process_within_song(received, length);
                                     });
            });
    } catch (const transfer_error &failure) {
        if (!fails_only_the_song(failure))
            throw;
        fail_song(file_name, reason_for_user(failure.fault), failure.what());
        return;
    }

    if (!into->received()) {
        fail_song(file_name, "未得到音频（HTTP " + std::to_string(head.status) + "）",
                  "the audio request answered status " + std::to_string(head.status) + ", type \"" +
                      head.content_type + "\", " +
                      (head.length < 0 ? std::string("no length")
                                       : std::to_string(head.length) + " bytes") +
                      " declared");
        return;
    }
    switch (into->commit(file_name)) {
    case song_download::ending::saved:
        list_song(file_name, details);
        save_lyrics(id, file_name);
        break;
    case song_download::ending::name_taken:
        stderr_line(utf8_of_path(save_path / path_of_utf8(file_name)) +
                    " appeared meanwhile and was kept");
        break;
    case song_download::ending::no_audio:
        fail_song(file_name, "未得到音频（只有标签）",
                  "the audio answer held no audio besides the service's own ID3 tags");
        break;
    }
}

void couldmusic::list_song(const std::string &file_name, const song_details &details)
{
    if (list)
        list->songs.push_back(listed_song_of(file_name, details));
}

void couldmusic::download()
{
    index = 0;
    // Before anything is fetched: which songs the folder holds, and the names they hold.
    const song_ids_on_disk on_disk(save_path);
    song_file_names names;
    for (const std::string &taken : on_disk.files())
        names.mark_taken(taken);
    for (const auto &[key, id] : song_list) {
        ++index;
        // A song found by its id keeps its file under whatever name; a new one claims a free
        // name, or finds a file without an id under it, which counts as the song as ever.
        const std::string *found = on_disk.file_of(id);
        const std::string file_name = found ? *found : names.claim(key);
        const std::filesystem::path path = save_path / path_of_utf8(file_name);
        song_name.set(file_name);

        switch (found ? entry_kind::file : entry_at(path)) {
        case entry_kind::file:
            // Kept as it is, and not fetched: a second run of a playlist costs no transfer but
            // the lyrics an earlier run could not have.
            list_song(file_name, song_list.details_at(static_cast<std::size_t>(index - 1)));
            if (entry_at(save_path / path_of_utf8(lyric_file_name(file_name))) == entry_kind::none)
                save_lyrics(id, file_name);
            break;
        case entry_kind::in_the_way:
            fail_song(file_name, "已有同名的文件夹或链接",
                      "something that is not a file is in the way at " + utf8_of_path(path));
            break;
        case entry_kind::none:
            fetch_song(id, file_name, song_list.details_at(static_cast<std::size_t>(index - 1)));
            break;
        }

        process();
        if (window_closed())
            throw run_ended("window closed, run ended after " + std::to_string(index) + " of " +
                            std::to_string(song_list.size()) + " songs");
    }
    // Every track of the playlist failed before it could be fetched.
    if (song_list.empty() && !failures.empty())
        song_name.set("下载完成，" + std::to_string(failures.size()) + " 首失败");
}

void couldmusic::save_run_list()
{
    if (!list)
        return;
    try {
        save_list(save_path, *list);
    } catch (const disk_error &failure) {
        // The songs are there all the same.
        stderr_line("no list of the run: " + std::string(failure.what()));
    }
}
