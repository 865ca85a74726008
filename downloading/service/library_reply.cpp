#include "downloading/service/library_reply.h"

#include "downloading/service/reply_reading.h"

#include <algorithm>

namespace {

constexpr std::int64_t liked_songs = 5;

} // namespace

library_page read_library_page(const boost::json::value &reply)
{
    library_page page;
    const boost::json::array &playlists = array_member(reply, "playlist");
    std::vector<bool> liked;
    for (const boost::json::value &playlist : playlists) {
        const boost::json::value *id_field = field(playlist, "id");
        const std::optional<std::int64_t> id = id_field ? exact_integer(*id_field) : std::nullopt;
        if (!id || *id <= 0)
            continue;
        const boost::json::value *name = field(playlist, "name");
        const boost::json::string *text = name ? name->if_string() : nullptr;
        page.playlists.push_back({std::to_string(*id), text && !text->empty()
                                                           ? std::string(*text)
                                                           : "歌单 " + std::to_string(*id)});
        const boost::json::value *kind = field(playlist, "specialType");
        liked.push_back(kind && exact_integer(*kind) == liked_songs);
    }
    // The liked songs lead, as the listener's page shows them, wherever a reply puts them.
    std::vector<library_playlist> ordered;
    ordered.reserve(page.playlists.size());
    for (std::size_t at = 0; at < page.playlists.size(); ++at)
        if (liked[at])
            ordered.push_back(page.playlists[at]);
    for (std::size_t at = 0; at < page.playlists.size(); ++at)
        if (!liked[at])
            ordered.push_back(std::move(page.playlists[at]));
    page.playlists = std::move(ordered);
    const boost::json::value *more = field(reply, "more");
    page.more = more && more->is_bool() && more->get_bool();
    return page;
}
