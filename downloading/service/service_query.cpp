/*
 * Builds the path and query of each request, without the origin. Typed ids all pass through
 * query_text, which encodes the bytes an address cannot carry; the page size and offset are
 * numbers and are appended as they are.
 */
#include "downloading/service/service_query.h"

#include <string_view>

std::string query_text(const std::string &typed)
{
    static constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(typed.size());
    for (const char c : typed) {
        // char may be signed, and a negative value would fail the range tests and give a bad index
        // into hex. As unsigned, each byte above 0x7e is encoded by its two halves: a space
        // becomes "%20", and "é", two bytes in UTF-8, becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        // Every printable ASCII character but the space and "#" passes as typed, "%" too.
        if (byte > ' ' && byte < 0x7f && byte != '#') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0f];
        }
    }
    return out;
}

std::string playlist_query(const std::string &playlist_id)
{
    return "/api/playlist/detail?id=" + query_text(playlist_id);
}

std::string song_query(const std::string &song_id)
{
    const std::string id = query_text(song_id);
    // The id is sent twice, alone and as a list of one whose brackets are already encoded: 5 gives
    // "id=5&ids=%5B5%5D". They are written encoded because query_text would let brackets through
    // as typed.
    return "/api/song/detail/?id=" + id + "&ids=%5B" + id + "%5D";
}

std::string resolver_query(const std::string &song_id)
{
    return "/API/wyy/api.php?id=" + query_text(song_id);
}

std::string media_query(const std::string &song_id)
{
    // The suffix belongs to the value of id, so 5 is requested as "id=5.mp3".
    return "/song/media/outer/url?id=" + query_text(song_id) + ".mp3";
}

std::string playlist_track_ids_query(const std::string &playlist_id)
{
    return "/api/v6/playlist/detail?id=" + query_text(playlist_id);
}

std::string album_query(const std::string &album_id)
{
    // Here the id is a path segment, not a query value, but it is encoded by the same rule.
    return "/api/album/" + query_text(album_id);
}

std::string artist_query(const std::string &artist_id)
{
    return "/api/artist/" + query_text(artist_id);
}

std::string radio_programs_query(const std::string &radio_id, std::int64_t offset)
{
    // Without asc=true the service lists the newest first.
    return "/api/dj/program/byradio?radioId=" + query_text(radio_id) +
           "&limit=" + std::to_string(radio_page_size) + "&offset=" + std::to_string(offset) +
           "&asc=true";
}

std::string radio_query(const std::string &radio_id)
{
    return "/api/djradio/get?id=" + query_text(radio_id);
}

std::string program_query(const std::string &program_id)
{
    return "/api/dj/program/detail?id=" + query_text(program_id);
}

std::string library_query(const std::string &user_id, std::int64_t offset)
{
    // The offset is passed on unchecked, so the caller keeps count of how far it has read.
    return "/api/user/playlist?uid=" + query_text(user_id) +
           "&limit=" + std::to_string(library_page_size) + "&offset=" + std::to_string(offset);
}
