#include "downloading/couldmusic.h"
#include "downloading/stderr_line.h"
#include "downloading/tags/cover_image.h"
#include "downloading/tags/id3v2_tag.h"
#include "downloading/tags/song_id_frame.h"

const std::string &couldmusic::cover_at(const std::string &address)
{
    if (const auto known = covers.find(address); known != covers.end())
        return known->second;

    // Kept in the map even when it could not be had: the album's other songs ask for it no more.
    std::string &cover = covers[address];
    try {
        http_reply reply =
            session().get(address, redirects::https_only, max_cover_size,
                          [this](std::int64_t, std::int64_t) { keep_window_alive(); });
        if (!is_success(reply.status))
            stderr_line("cover " + address + " not used: status " + std::to_string(reply.status));
        else if (!is_cover_image(reply.body))
            stderr_line("cover " + address + " not used: neither JPEG nor PNG (type \"" +
                        reply.content_type + "\")");
        else
            cover = std::move(reply.body);
    } catch (const transfer_error &failure) {
        // A cover is an extra: the song is saved all the same, without it.
        stderr_line("cover " + address + " not used: " + failure.what());
    }
    return cover;
}

std::string couldmusic::song_tag(const std::string &id, const song_details &details)
{
    song_tags tags = details.tags;
    tags.page = song_page_address(id);
    if (details.cover_address) {
        tags.cover = cover_at(*details.cover_address);
        tags.cover_mime = cover_mime_type(tags.cover);
    }
    return render_id3v2_3(tags);
}
