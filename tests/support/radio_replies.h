#pragma once

// The music service's replies of radios (电台), their programs and a listener's playlists, built
// from a few fields, and the handlers that page through them as the service does.

#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A radio as its programs name it.
struct fake_radio {
    std::int64_t id = 77;
    std::string name = "夜读";
    std::string dj = "主播";
    std::string pic_url; // empty: none
    int fee_type = 0;    // radioFeeType: 0 free, else paid
};

// One program of a radio.
struct fake_program {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> serial; // serialNum, none when not given
    std::int64_t main_track = 0;
    std::int64_t duration_ms = 2'400'000;
    std::int64_t create_time_ms = 1'609'430'400'000; // 2021-01-01 00:00 in China
    std::string cover_url;                           // empty: ""
    std::string description;
};

// A program of 40 minutes, without a cover or a description of its own.
inline fake_program episode(std::int64_t id, std::string name, std::optional<std::int64_t> serial,
                            std::int64_t main_track, std::int64_t duration_ms = 2'400'000)
{
    fake_program program;
    program.id = id;
    program.name = std::move(name);
    program.serial = serial;
    program.main_track = main_track;
    program.duration_ms = duration_ms;
    return program;
}

// A text as a JSON string, quotes and all: the texts of the tests hold no '"' or '\\' but line
// breaks.
inline std::string json_text(const std::string &text)
{
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    return quoted + '"';
}

inline std::string radio_json(const fake_radio &radio)
{
    return R"({"id":)" + std::to_string(radio.id) + R"(,"name":)" + json_text(radio.name) +
           R"(,"picUrl":)" + json_text(radio.pic_url) + R"(,"radioFeeType":)" +
           std::to_string(radio.fee_type) + "}";
}

inline std::string dj_json(const fake_radio &radio)
{
    return R"({"nickname":)" + json_text(radio.dj) + "}";
}

// A program as the pages and the detail give it, with its radio and DJ.
inline std::string program_json(const fake_program &program, const fake_radio &radio)
{
    return R"({"id":)" + std::to_string(program.id) + R"(,"name":)" + json_text(program.name) +
           (program.serial ? R"(,"serialNum":)" + std::to_string(*program.serial) : "") +
           R"(,"duration":)" + std::to_string(program.duration_ms) + R"(,"createTime":)" +
           std::to_string(program.create_time_ms) + R"(,"mainTrackId":)" +
           std::to_string(program.main_track) + R"(,"mainSong":null,"coverUrl":)" +
           json_text(program.cover_url) + R"(,"description":)" + json_text(program.description) +
           R"(,"radio":)" + radio_json(radio) + R"(,"dj":)" + dj_json(radio) + "}";
}

// A page of /api/dj/program/byradio.
inline std::string radio_programs_page(const std::vector<fake_program> &programs,
                                       const fake_radio &radio, std::size_t count, bool more)
{
    std::string listed = "[";
    for (const fake_program &program : programs)
        listed += (listed.size() > 1 ? "," : "") + program_json(program, radio);
    return R"({"code":200,"count":)" + std::to_string(count) + R"(,"more":)" +
           (more ? "true" : "false") + R"(,"programs":)" + listed + "]}";
}

// /api/dj/program/detail of one program.
inline std::string program_detail_reply(const fake_program &program, const fake_radio &radio)
{
    return R"({"code":200,"program":)" + program_json(program, radio) + "}";
}

// /api/djradio/get of the radio.
inline std::string radio_reply(const fake_radio &radio)
{
    std::string data = radio_json(radio);
    data.pop_back();
    return R"({"code":200,"data":)" + data + R"(,"dj":)" + dj_json(radio) + "}}";
}

// A number item of a request's query, or the default when it has none or not a number.
inline std::size_t query_number(const httplib::Request &request, const char *name,
                                std::size_t otherwise)
{
    const std::string text = request.get_param_value(name);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return otherwise;
    return static_cast<std::size_t>(std::stoull(text));
}

// The radio's programs page after page, as the service lists them: oldest first only when
// asked with asc=true, at most `page_size` a page whatever the limit asks. The programs are
// held by reference, so that a test can add one between runs; a radio of another id is 404.
inline void serve_radio(httplib::Server &music, const fake_radio &radio,
                        const std::vector<fake_program> &oldest_first, std::size_t page_size)
{
    music.Get("/api/dj/program/byradio", [&radio, &oldest_first,
                                          page_size](const httplib::Request &request,
                                                     httplib::Response &response) {
        if (request.get_param_value("radioId") != std::to_string(radio.id)) {
            response.set_content(R"({"code":404,"msg":"no such radio"})", "application/json");
            return;
        }
        std::vector<fake_program> listed = oldest_first;
        if (request.get_param_value("asc") != "true")
            std::reverse(listed.begin(), listed.end());
        const std::size_t offset = std::min(query_number(request, "offset", 0), listed.size());
        const std::size_t limit = std::min(query_number(request, "limit", 30), page_size);
        const std::size_t end = std::min(offset + limit, listed.size());
        const std::vector<fake_program> page(listed.begin() + static_cast<std::ptrdiff_t>(offset),
                                             listed.begin() + static_cast<std::ptrdiff_t>(end));
        response.set_content(radio_programs_page(page, radio, listed.size(), end < listed.size()),
                             "application/json;charset=UTF-8");
    });
    music.Get("/api/dj/program/detail", [&radio, &oldest_first](const httplib::Request &request,
                                                                httplib::Response &response) {
        for (const fake_program &program : oldest_first)
            if (request.get_param_value("id") == std::to_string(program.id))
                return response.set_content(program_detail_reply(program, radio),
                                            "application/json;charset=UTF-8");
        response.set_content(R"({"code":404,"msg":"no such program"})", "application/json");
    });
}

// One of a listener's playlists as /api/user/playlist lists it.
struct fake_listed_playlist {
    std::int64_t id;
    std::string name;
    std::string creator;
    bool subscribed = false; // collected, not made
    int special_type = 0;    // 5: the liked songs
    int track_count = 1;
};

// A page of /api/user/playlist.
inline std::string user_playlists_page(const std::vector<fake_listed_playlist> &playlists,
                                       bool more)
{
    std::string listed = "[";
    for (const fake_listed_playlist &playlist : playlists)
        listed += std::string(listed.size() > 1 ? "," : "") + R"({"id":)" +
                  std::to_string(playlist.id) + R"(,"name":)" + json_text(playlist.name) +
                  R"(,"specialType":)" + std::to_string(playlist.special_type) +
                  R"(,"subscribed":)" + (playlist.subscribed ? "true" : "false") +
                  R"(,"creator":{"nickname":)" + json_text(playlist.creator) +
                  R"(},"trackCount":)" + std::to_string(playlist.track_count) + "}";
    return R"({"code":200,"more":)" + std::string(more ? "true" : "false") + R"(,"playlist":)" +
           listed + "]}";
}

// The listener's playlists page after page, at most `page_size` a page whatever the limit
// asks; another listener has none.
inline void serve_library(httplib::Server &music, std::int64_t uid,
                          std::vector<fake_listed_playlist> playlists, std::size_t page_size)
{
    music.Get("/api/user/playlist",
              [uid, playlists = std::move(playlists), page_size](const httplib::Request &request,
                                                                 httplib::Response &response) {
                  const bool theirs = request.get_param_value("uid") == std::to_string(uid);
                  const std::size_t size = theirs ? playlists.size() : 0;
                  const std::size_t offset = std::min(query_number(request, "offset", 0), size);
                  const std::size_t limit = std::min(query_number(request, "limit", 30), page_size);
                  const std::size_t end = std::min(offset + limit, size);
                  const std::vector<fake_listed_playlist> page(
                      playlists.begin() + static_cast<std::ptrdiff_t>(offset),
                      playlists.begin() + static_cast<std::ptrdiff_t>(end));
                  response.set_content(user_playlists_page(page, end < size),
                                       "application/json;charset=UTF-8");
              });
}
