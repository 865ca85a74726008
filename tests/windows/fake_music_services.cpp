// The fake music services of the Windows window's end-to-end test, on 127.0.0.1 at ports the OS
// picks: the music service's web API, the audio resolver, and the music service again behind a
// certificate of a CA no one trusts. Argument: the folder of make_test_certs.sh. Once all listen
// it prints their ports on one line, as "music=PORT resolver=PORT rogue=PORT", and it serves
// until its standard input closes, so that it ends with the step that started it.

#include "fake_catalogue.h"

#include "running_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::atomic<bool> stopping{false};

void answer_json(httplib::Response &reply, const std::string &body)
{
    reply.set_content(body, "application/json;charset=UTF-8");
}

std::string tracks_json(const std::vector<fake_track> &tracks)
{
    std::string json = "[";
    for (const fake_track &track : tracks)
        json += (json.size() > 1 ? "," : "") + std::string(R"({"name":")") + track.name +
                R"(","id":)" + track.id + "}";
    return json + "]";
}

void serve_music(httplib::SSLServer &http)
{
    http.Get("/api/playlist/detail", [](const httplib::Request &request, httplib::Response &reply) {
        const std::string id = request.get_param_value("id");
        for (const fake_playlist &playlist : fake_playlists())
            if (playlist.id == id)
                return answer_json(reply, R"({"code":200,"result":{"name":"list","creator":)"
                                          R"({"nickname":")" +
                                              playlist.nickname + R"("},"tracks":)" +
                                              tracks_json(playlist.tracks) + R"(,"trackCount":)" +
                                              std::to_string(playlist.tracks.size()) + "}}");
        answer_json(reply, R"({"code":404})");
    });
    http.Get("/api/song/detail/", [](const httplib::Request &request, httplib::Response &reply) {
        const std::string id = request.get_param_value("id");
        // The web API asks for the id twice, the second time as a JSON array.
        const bool asked_as_array = request.get_param_value("ids") == "[" + id + "]";
        for (const fake_track &song : fake_songs())
            if (song.id == id && asked_as_array)
                return answer_json(reply, R"({"code":200,"songs":)" + tracks_json({song}) + "}");
        answer_json(reply, R"({"code":404})");
    });
}

// A few kilobytes every 100 ms, for minutes, until the client goes or the server stops.
void trickle(httplib::Response &reply)
{
    const auto audio = std::make_shared<std::string>(fake_audio(trickling_song_id));
    const std::size_t declared = 1000 * 4096;
    reply.set_content_provider(
        declared, "audio/mpeg",
        [audio](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            std::this_thread::sleep_for(100ms);
            if (stopping)
                return false;
            const std::size_t size = std::min<std::size_t>(length, 4096);
            std::string chunk;
            for (std::size_t i = 0; i < size; ++i)
                chunk += (*audio)[(offset + i) % audio->size()];
            return sink.write(chunk.data(), chunk.size());
        });
}

void serve_audio(httplib::SSLServer &http)
{
    http.Get("/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &reply) {
        const std::string id = request.get_param_value("id");
        if (id == trickling_song_id)
            return trickle(reply);
        bool known = false;
        for (const fake_playlist &playlist : fake_playlists())
            for (const fake_track &track : playlist.tracks)
                known = known || track.id == id;
        for (const fake_track &song : fake_songs())
            known = known || song.id == id;
        if (!known || id == missing_audio_id) {
            reply.status = 404;
            reply.set_content("<html>not found</html>", "text/html");
            return;
        }
        // A song takes a moment, so that the window's timer sees the run between songs.
        std::this_thread::sleep_for(100ms);
        reply.set_content(fake_audio(id), "audio/mpeg");
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CERTS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string certs = argv[1];
    try {
        int music = -1;
        int resolver = -1;
        int rogue = -1;
        std::vector<std::unique_ptr<running_server>> servers;
        servers.push_back(std::make_unique<running_server>(certs + "/server", serve_music, music));
        servers.push_back(
            std::make_unique<running_server>(certs + "/server", serve_audio, resolver));
        servers.push_back(
            std::make_unique<running_server>(certs + "/rogue_server", serve_music, rogue));
        std::cout << "music=" << music << " resolver=" << resolver << " rogue=" << rogue
                  << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
        stopping = true;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
