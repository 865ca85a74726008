#pragma once

#include "fake_service.h"

#include <httplib.h>

#include <QStringList>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A handler that answers every request with this body and type.
inline httplib::Server::Handler answer(std::string body,
                                       std::string type = "application/json;charset=UTF-8")
{
    return [body = std::move(body), type = std::move(type)](const httplib::Request &,
                                                            httplib::Response &response) {
        response.set_content(body, type);
    };
}

// The audio of a track: distinct bytes for every id, including bytes text would mangle. It
// begins as an MPEG frame does, not as a tag the program would drop.
inline std::string audio_for(const std::string &id)
{
    std::string bytes = "\xff\xfb\x90";
    bytes += '\0';
    bytes += "audio of " + id + "\r\n\xff\xfb";
    return bytes;
}

// The bytes in the gzip coding, as a host sends them with "Content-Encoding: gzip".
inline std::string gzip_coded(std::string bytes)
{
    z_stream zip{};
    if (deflateInit2(&zip, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib refused its settings");
    std::string coded(deflateBound(&zip, static_cast<uLong>(bytes.size())), '\0');
    zip.next_in = reinterpret_cast<Bytef *>(bytes.data());
    zip.avail_in = static_cast<uInt>(bytes.size());
    zip.next_out = reinterpret_cast<Bytef *>(coded.data());
    zip.avail_out = static_cast<uInt>(coded.size());
    const int ended = deflate(&zip, Z_FINISH);
    coded.resize(zip.total_out);
    deflateEnd(&zip);
    if (ended != Z_STREAM_END)
        throw std::runtime_error("zlib could not code the bytes");
    return coded;
}

// A playlist of the given creator with the given tracks array (JSON text).
inline std::string playlist_reply(const std::string &nickname, const std::string &tracks)
{
    return R"({"code":200,"result":{"name":"list","creator":{"nickname":")" + nickname +
           R"("},"tracks":)" + tracks + "}}";
}

// A playlist of that name, of the given creator, with the given tracks array (JSON text).
inline std::string named_playlist_reply(const std::string &name, const std::string &nickname,
                                        const std::string &tracks)
{
    return R"({"code":200,"result":{"name":")" + name + R"(","creator":{"nickname":")" + nickname +
           R"("},"tracks":)" + tracks + "}}";
}

// A playlist of songs "song 1" to "song <count>", ids 1 to count.
inline std::string numbered_playlist(int count)
{
    std::string tracks = "[";
    for (int id = 1; id <= count; ++id) {
        const std::string n = std::to_string(id);
        if (id > 1)
            tracks += ',';
        tracks += R"({"name":"song )";
        tracks += n;
        tracks += R"(","id":)";
        tracks += n;
        tracks += '}';
    }
    return playlist_reply("小明", tracks + "]");
}

// The resolver answers every id with its audio, telling each request as it comes (on the
// service's thread).
inline void serve_audio(fake_service &resolver, std::function<void()> on_request = {})
{
    resolver.server().Get(
        "/API/wyy/api.php", [on_request = std::move(on_request)](const httplib::Request &request,
                                                                 httplib::Response &response) {
            if (on_request)
                on_request();
            response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
        });
}

// The music service's lookups, in order: every request but those for a saved song's lyrics.
inline std::vector<fake_service::seen> lookups(const fake_service &music)
{
    std::vector<fake_service::seen> seen = music.requests();
    std::erase_if(
        seen, [](const fake_service::seen &request) { return request.path == "/api/song/lyric"; });
    return seen;
}

// Ids in the order of their numbers.
inline std::vector<std::string> in_id_order(std::vector<std::string> ids)
{
    std::stable_sort(ids.begin(), ids.end(), [](const std::string &a, const std::string &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return ids;
}

// The ids the resolver was asked for, each as often as it was, in the order of their numbers:
// the songs in transfer together ask in whatever order their connections allow.
// Of the requests after the first `before` only, when given.
inline std::vector<std::string> resolver_ids(const fake_service &resolver, std::size_t before = 0)
{
    std::vector<std::string> ids;
    const auto requests = resolver.requests();
    for (std::size_t at = before; at < requests.size(); ++at)
        ids.push_back(requests[at].target.substr(requests[at].target.find("id=") + 3));
    return in_id_order(std::move(ids));
}

// The same, as a list of texts for the tables of a test.
inline QStringList resolver_id_list(const fake_service &resolver, std::size_t before = 0)
{
    QStringList ids;
    for (const std::string &id : resolver_ids(resolver, before))
        ids << QString::fromStdString(id);
    return ids;
}
