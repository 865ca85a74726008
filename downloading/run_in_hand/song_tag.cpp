#include "downloading/net/host_waits.h"
#include "downloading/run_in_hand/run_in_hand.h"
#include "downloading/run_in_hand/song_in_hand.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/cover_image.h"
#include "downloading/tags/song_id_frame.h"

const cover_in_hand &run_in_hand::cover_at(const std::string &address)
{
    std::unique_ptr<cover_in_hand> &known = covers[address];
    if (!known) {
        // Kept even when it could not be had: the album's other songs ask for it no more.
        known = std::make_unique<cover_in_hand>();
        cover_in_hand &cover = *known;
        if (cover_hosts_given_up.contains(host_of(address))) {
            cover.ready = true;
            return cover;
        }
        cover.reply.transfer =
            client.transfers().start({address,
                                      redirects::https_only,
                                      codings::identity,
                                      static_cast<std::int64_t>(max_cover_size),
                                      endpoints.cover_stall_timeout,
                                      {}},
                                     cover.reply.sink, [&cover](const transfer_result &result) {
                                         cover.reply.result = result;
                                     });
    }
    cover_in_hand &cover = *known;
    if (cover.ready || !cover.reply.result)
        return cover;

    cover.ready = true;
    cover.reply.transfer.reset();
    const transfer_result &result = *cover.reply.result;
    try {
        if (result.failure)
            std::rethrow_exception(result.failure);
        if (!is_success(result.head.status))
            stderr_line("cover " + address + " not used: status " +
                        std::to_string(result.head.status));
        else if (!is_cover_image(cover.reply.body))
            stderr_line("cover " + address + " not used: neither JPEG nor PNG (type \"" +
                        result.head.content_type + "\")");
        else
            cover.image = std::move(cover.reply.body);
    } catch (const transfer_error &failure) {
        // A cover is an extra: the song is saved all the same, without it, and a host that could
        // not be reached is not asked again in this run.
        stderr_line("cover " + address + " not used: " + failure.what());
        cover_hosts_given_up.insert(host_of(address));
    }
    cover.reply.body.clear();
    return cover;
}

std::optional<song_tags> run_in_hand::tags_with_cover(const std::string &id,
                                                      const song_details &details)
{
    song_tags tags = details.tags;
    tags.page = song_page_address(id);
    if (details.cover_address) {
        const cover_in_hand &cover = cover_at(*details.cover_address);
        if (!cover.ready)
            return std::nullopt;
        tags.cover = cover.image;
        tags.cover_mime = cover_mime_type(tags.cover);
    }
    return tags;
}
