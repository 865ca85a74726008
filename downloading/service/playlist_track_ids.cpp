/*
 * Reads a playlist's track count and track ids, builds the queries that ask for songs in batches,
 * and reads the songs' names from a reply. Ids are decimal strings in both read_track_ids and
 * read_song_names, so a listed id can be looked up in the map of names. The readers differ in
 * strictness: one bad id fails the whole track list, while a song without a usable id or name is
 * merely left out of the names.
 */
#include "downloading/service/playlist_track_ids.h"

#include "downloading/service/reply_reading.h"
#include "downloading/service/withheld_song.h"

#include <algorithm>
#include <stdexcept>

// A count that is missing, not an exact integer or negative gives nullopt, so a caller gets either
// no count or one of at least zero.
std::optional<std::int64_t> read_track_count(const boost::json::value &reply)
{
    const boost::json::value *result = field(reply, "result");
    const boost::json::value *count_field = result ? field(*result, "trackCount") : nullptr;
    const std::optional<std::int64_t> count =
        count_field ? exact_integer(*count_field) : std::nullopt;
    if (count && *count < 0)
        return std::nullopt;
    return count;
}

std::vector<std::string> read_track_ids(const boost::json::value &reply, std::size_t max_ids)
{
    // Stands in for a missing playlist, so that array_member handles that case too and no separate
    // check is needed.
    static const boost::json::value none;
    const boost::json::value *playlist = field(reply, "playlist");
    const boost::json::array &tracks = array_member(playlist ? *playlist : none, "trackIds");
    // Checked before the reserve below, so an oversized list costs no further memory.
    if (tracks.size() > max_ids)
        throw reply_field_error("\"trackIds\" holds " + std::to_string(tracks.size()) +
                                " tracks, more than the " + std::to_string(max_ids) +
                                " a playlist can hold");
    std::vector<std::string> ids;
    ids.reserve(tracks.size());
    for (const boost::json::value &track : tracks) {
        const boost::json::value *id_field = field(track, "id");
        const std::optional<std::int64_t> id = id_field ? exact_integer(*id_field) : std::nullopt;
        if (!id)
            throw reply_field_error(R"(a "trackIds" element has no exact integer "id")");
        ids.push_back(std::to_string(*id));
    }
    return ids;
}

std::unordered_map<std::string, named_song> read_song_names(const boost::json::value &reply)
{
    const boost::json::array &songs = array_member(reply, "songs");
    const auto withheld = read_withheld_reasons(reply);
    std::unordered_map<std::string, named_song> names;
    names.reserve(songs.size());
    for (const boost::json::value &song : songs) {
        const boost::json::value *id_field = field(song, "id");
        const boost::json::value *name = field(song, "name");
        const std::optional<std::int64_t> id = id_field ? exact_integer(*id_field) : std::nullopt;
        if (!id || !name || !name->is_string())
            continue;
        named_song named{cut_track_name(name->get_string()), read_song_details(song)};
        if (const auto reason = withheld.find(std::to_string(*id)); reason != withheld.end())
            named.details.withheld = reason->second;
        // When an id comes twice in the reply, the later song replaces the earlier one.
        names.insert_or_assign(std::to_string(*id), std::move(named));
    }
    return names;
}

std::vector<std::string> song_detail_queries(const std::vector<std::string> &ids,
                                             std::size_t per_request)
{
    // With a step of zero the loop below would never move on.
    if (per_request == 0)
        throw std::invalid_argument("song_detail_queries needs at least one id per request");
    std::vector<std::string> queries;
    // Five ids at two per request start at 0, 2 and 4 and give queries of two, two and one id; no
    // ids give no query. The brackets of the list are percent-encoded, so ids 7 and 9 end the
    // query as %5B7,9%5D.
    for (std::size_t first = 0; first < ids.size(); first += per_request) {
        const std::size_t last = std::min(ids.size(), first + per_request);
        std::string query = "/api/song/detail/?ids=%5B";
        for (std::size_t i = first; i < last; ++i) {
            if (i != first)
                query += ',';
            query += ids[i];
        }
        queries.push_back(query + "%5D");
    }
    return queries;
}
