#pragma once

#include <httplib.h>

#include <string>

// A handler that answers every request with this body and type.
inline httplib::Server::Handler answer(std::string body,
                                       std::string type = "application/json;charset=UTF-8")
{
    return [body = std::move(body), type = std::move(type)](const httplib::Request &,
                                                            httplib::Response &response) {
        response.set_content(body, type);
    };
}

// A playlist of the given creator with the given tracks array (JSON text).
inline std::string playlist_reply(const std::string &nickname, const std::string &tracks)
{
    return R"({"code":200,"result":{"name":"list","creator":{"nickname":")" + nickname +
           R"("},"tracks":)" + tracks + "}}";
}
