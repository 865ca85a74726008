// Any bytes as the music service's playlist reply, whole-playlist reply or song-detail reply:
// each reading either refuses them with its own errors or gives track names holding no "/",
// ids that are exact decimal integers below 2^53, and counts and codes within that range.

#include "downloading/service/playlist_track_ids.h"
#include "downloading/service/reply_reading.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// A broken invariant aborts instead of throwing, so the catch blocks around the calls cannot
// swallow it.
void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// 9007199254740991; up to here a double holds every integer exactly, with no neighbour rounding to
// it.
constexpr std::int64_t exact_limit = (std::int64_t{1} << 53) - 1;

bool is_exact_id(const std::string &id)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    // from_chars stops at the first character that is no digit and accepts leading zeros. So "12a"
    // fails because end falls short, and "007" because 7 prints back as "7". A number too large
    // for 64 bits sets error; a negative one within the limit passes.
    return error == std::errc() && end == id.data() + id.size() && std::to_string(value) == id &&
           value <= exact_limit && value >= -exact_limit;
}

// The count and the code are read outside any try, so an exception from either would escape and
// end the run. The two later readings each have their own try, so that a refusal by the first does
// not skip the second.
void check_whole_playlist(const boost::json::value &reply)
{
    if (const auto count = read_track_count(reply))
        require(*count >= 0 && *count <= exact_limit, "a track count out of range");
    if (const auto code = read_service_code(reply))
        require(*code <= exact_limit && *code >= -exact_limit, "a service code out of range");

    constexpr std::size_t max_ids = 64;
    try {
        const std::vector<std::string> ids = read_track_ids(reply, max_ids);
        require(ids.size() <= max_ids, "more track ids than allowed");
        for (const std::string &id : ids)
            require(is_exact_id(id), "a track id is not exact decimal digits");
        const std::vector<std::string> queries = song_detail_queries(ids, 10);
        // The division rounds up: 21 ids need (21 + 9) / 10 = 3 queries, and no ids need none.
        require(queries.size() == (ids.size() + 9) / 10,
                "song-detail queries not in batches of 10");
    } catch (const reply_field_error &) {
    }

    try {
        for (const auto &[id, song] : read_song_names(reply)) {
            require(is_exact_id(id), "a song id is not exact decimal digits");
            require(song.name.find('/') == std::string::npos, "a song name holds a slash");
        }
    } catch (const reply_field_error &) {
    }
}

} // namespace

// Parses the bytes once and hands the same value to each reading in turn. Only the readings' own
// error types are caught; another exception escapes and ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char *>(data), size);
    boost::json::value reply;
    try {
        reply = parse_json_reply(body);
    } catch (const not_json_error &) {
        return 0;
    }
    try {
        (void)read_nickname(reply);
    } catch (const reply_field_error &) {
    }

    // Declared outside the try, so whatever was stored before a refusal is still checked below.
    song_list_map tracks;
    try {
        read_tracks(reply, tracks);
    } catch (const reply_field_error &) {
    }
    for (const auto &[name, id] : tracks) {
        require(name.find('/') == std::string::npos, "a track name holds a slash");
        require(is_exact_id(id), "a track id is not exact decimal digits");
    }
    check_whole_playlist(reply);
    return 0;
}
