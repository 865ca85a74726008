#pragma once

#include "fake_service.h"

#include <httplib.h>

#include <QStringList>

#include <functional>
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

// A playlist of the given creator with the given tracks array (JSON text).
inline std::string playlist_reply(const std::string &nickname, const std::string &tracks)
{
    return R"({"code":200,"result":{"name":"list","creator":{"nickname":")" + nickname +
           R"("},"tracks":)" + tracks + "}}";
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
    std::erase_if(seen, [](const fake_service::seen &request) {
        return request.path == "/api/song/lyric";
    });
    return seen;
}

// The ids the resolver was asked for, in order.
inline std::vector<std::string> resolver_ids(const fake_service &resolver)
{
    std::vector<std::string> ids;
    for (const auto &request : resolver.requests())
        ids.push_back(request.target.substr(request.target.find("id=") + 3));
    return ids;
}

// The same, as a list of texts for the tables of a test.
inline QStringList resolver_id_list(const fake_service &resolver)
{
    QStringList ids;
    for (const std::string &id : resolver_ids(resolver))
        ids << QString::fromStdString(id);
    return ids;
}
