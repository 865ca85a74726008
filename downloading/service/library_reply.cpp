/*
 * Reads one page of a listener's playlists in two passes: it collects each playlist with a liked
 * mark, then moves the liked ones to the front and drops the mark.
 */
#include "downloading/service/library_reply.h"

#include "downloading/service/reply_reading.h"

#include <algorithm>

namespace {

constexpr std::int64_t liked_songs = 5;

} // namespace

library_page read_library_page(const boost::json::value &reply)
{
    struct listed {
        library_playlist playlist;
        bool liked;
    };
    std::vector<listed> found;
    for (const boost::json::value &playlist : array_member(reply, "playlist")) {
        const std::optional<std::int64_t> id = positive_integer(field(playlist, "id"));
        if (!id)
            continue;
        const boost::json::value *kind = field(playlist, "specialType");
        // An absent or inexact specialType gives an empty optional, which never equals
        // liked_songs, so such a playlist counts as an ordinary one.
        found.push_back(
            {{std::to_string(*id),
              nonempty_text(field(playlist, "name")).value_or("歌单 " + std::to_string(*id))},
             kind && exact_integer(*kind) == liked_songs});
    }
    // The liked songs lead, as the listener's page shows them, wherever a reply puts them.
    std::stable_partition(found.begin(), found.end(), [](const listed &at) { return at.liked; });
    library_page page;
    page.playlists.reserve(found.size());
    for (listed &at : found)
        page.playlists.push_back(std::move(at.playlist));
    const boost::json::value *more = field(reply, "more");
    // The kind is tested before get_bool, which requires a bool; a missing or non-bool "more"
    // reads as the last page.
    page.more = more && more->is_bool() && more->get_bool();
    return page;
}
