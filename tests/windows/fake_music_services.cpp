// The fake music services of the Windows window's end-to-end test, on 127.0.0.1 at ports the OS
// picks: the music service's web API, the audio resolver, the music service again behind a
// certificate of a CA no one trusts, and the image host of album pictures. Argument: the folder
// of make_test_certs.sh. Once all listen it prints their ports on one line, as
// "music=PORT resolver=PORT rogue=PORT images=PORT", and it serves until its standard input
// closes, so that it ends with the step that started it. The resolver also tells at /most_open
// the most audio requests of the playlist saved four at once ever open together.

#include "fake_catalogue.h"

#include "running_server.h"
#include "tests/support/radio_replies.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::atomic<bool> stopping{false};
// Set before the music service starts: album pictures' addresses name it.
int images_port = -1;

std::mutex image_requests_mutex;
std::string image_requests; // one line per picture asked for, its path and query

// The audio requests of the playlist saved four at once. Each is held until four are held
// together; then its reply is given in pieces over a while, so that a program that asks for a
// fifth song without waiting for one to end has it open beside the four. A request is open from
// its arrival until its last piece is sent: the program can have the whole reply, and ask for
// its next song, only after that.
std::mutex held_mutex;
std::condition_variable held_changed;
int held_now = 0;
int times_four_held = 0; // each time, the replies held until then are given
int open_now = 0;
int most_open = 0;

// One request's count among those open, given back once.
class open_request {
public:
    open_request()
    {
        const std::lock_guard lock(held_mutex);
        most_open = std::max(most_open, ++open_now);
    }
    void close()
    {
        const std::lock_guard lock(held_mutex);
        if (open)
            --open_now;
        open = false;
    }

private:
    bool open = true;
};

// Returns once four requests are held together, this one among them, or the services stop.
void hold_until_four()
{
    std::unique_lock lock(held_mutex);
    if (++held_now == 4) {
        held_now = 0;
        ++times_four_held;
        held_changed.notify_all();
        return;
    }
    const int before = times_four_held;
    held_changed.wait(lock, [&] { return times_four_held != before || stopping; });
}

void give_held(httplib::Response &reply, const std::string &id)
{
    const auto request = std::make_shared<open_request>();
    hold_until_four();
    const auto audio = std::make_shared<std::string>(fake_audio(id));
    const std::size_t piece = audio->size() / 8 + 1;
    reply.set_content_provider(
        audio->size(), "audio/mpeg",
        [audio, request, piece](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            std::this_thread::sleep_for(25ms);
            const std::size_t size = std::min(length, piece);
            if (size == length)
                request->close();
            return !stopping && sink.write(audio->data() + offset, size);
        },
        [request](bool) { request->close(); });
}

// Gives every held reply, so that the servers can end.
void stop_holding()
{
    const std::lock_guard lock(held_mutex);
    stopping = true;
    held_changed.notify_all();
}

void answer_json(httplib::Response &reply, const std::string &body)
{
    reply.set_content(body, "application/json;charset=UTF-8");
}

// All a tag holds, in the older shape of the playlist reply; nothing for the other songs.
std::string tag_fields(const fake_track &track)
{
    if (track.id != tagged_song_id)
        return {};
    return R"(,"artists":[{"name":"周杰伦"},{"name":"费玉清"}],"album":{"name":"叶惠美",)"
           R"("picUrl":"https://localhost:)" +
           std::to_string(images_port) +
           R"(/cover.jpg","publishTime":1059580800000},"no":3,"disc":"1")";
}

std::string tracks_json(const std::vector<fake_track> &tracks)
{
    std::string json = "[";
    for (const fake_track &track : tracks)
        json += (json.size() > 1 ? "," : "") + std::string(R"({"name":")") + track.name +
                R"(","id":)" + track.id + tag_fields(track) + "}";
    return json + "]";
}

// The radio, oldest first when asked with asc=true, its programs as fake_episodes() tells them;
// made once the image host's port is known.
void serve_radio_of_episodes(httplib::SSLServer &http)
{
    static const fake_radio radio{std::stoll(radio_id), "夜读", "主播",
                                  "https://localhost:" + std::to_string(images_port) + "/radio.jpg",
                                  0};
    static const std::vector<fake_program> programs = [] {
        std::vector<fake_program> made;
        for (const fake_episode &listed : fake_episodes())
            made.push_back(episode(std::stoll(listed.id), listed.name, listed.serial,
                                   std::stoll(listed.main_track)));
        return made;
    }();
    serve_radio(http, radio, programs, 2);
}

void serve_music(httplib::SSLServer &http)
{
    serve_radio_of_episodes(http);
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
    http.Get("/api/album/" + album_id, [](const httplib::Request &, httplib::Response &reply) {
        answer_json(reply, R"({"code":200,"songs":[)"
                           R"({"name":"晴天","id":2001,"ar":[{"name":"周杰伦"}],)"
                           R"("al":{"name":"叶惠美"},"no":1,"dt":269000},)"
                           R"({"name":"🎵夜曲","id":2002,"ar":[{"name":"周杰伦"}],)"
                           R"("al":{"name":"叶惠美"},"no":2}],)"
                           R"("album":{"name":"叶惠美","artist":{"name":"周杰伦"}}})");
    });
    http.Get("/api/song/lyric", [](const httplib::Request &request, httplib::Response &reply) {
        // The latest version of the lyrics and of their translation, as the program asks.
        const bool latest = request.get_param_value("lv") == "-1" &&
                            request.get_param_value("kv") == "-1" &&
                            request.get_param_value("tv") == "-1";
        if (latest && request.get_param_value("id") == tagged_song_id)
            return answer_json(reply, R"({"code":200,"lrc":{"lyric":"[00:01.00]故事的小黄花\n"},)"
                                      R"("tlyric":{"lyric":"[00:01.00]little yellow flower\n"}})");
        answer_json(reply, R"({"code":200,"nolyric":true})");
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

// A song takes a moment, the later in its playlist the longer, so that the window's timer sees
// the run between songs though they are asked for at once. Zero for a song the service has not.
std::chrono::milliseconds answer_time(const std::string &id)
{
    for (const fake_playlist &playlist : fake_playlists())
        for (std::size_t at = 0; at < playlist.tracks.size(); ++at)
            if (playlist.tracks[at].id == id)
                return 100ms * static_cast<int>(at + 1);
    for (const fake_track &song : fake_songs())
        if (song.id == id)
            return 100ms;
    for (const fake_episode &listed : fake_episodes())
        if (listed.main_track == id)
            return 100ms;
    return 0ms;
}

void serve_audio(httplib::SSLServer &http)
{
    http.Get("/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &reply) {
        const std::string id = request.get_param_value("id");
        if (id == trickling_song_id || in_playlist(trickling_playlist_id, id))
            return trickle(reply);
        if (in_playlist(four_at_once_playlist_id, id))
            return give_held(reply, id);
        const std::chrono::milliseconds takes = answer_time(id);
        if (takes == 0ms || id == missing_audio_id) {
            reply.status = 404;
            reply.set_content("<html>not found</html>", "text/html");
            return;
        }
        std::this_thread::sleep_for(takes);
        reply.set_content(fake_audio(id), "audio/mpeg");
    });
    http.Get("/most_open", [](const httplib::Request &, httplib::Response &reply) {
        const std::lock_guard lock(held_mutex);
        reply.set_content(std::to_string(most_open), "text/plain");
    });
}

// The album picture at the size the program asks for, and what was asked of it.
void serve_images(httplib::SSLServer &http)
{
    http.Get("/cover.jpg", [](const httplib::Request &request, httplib::Response &reply) {
        {
            const std::lock_guard lock(image_requests_mutex);
            image_requests += request.target + "\n";
        }
        if (request.get_param_value("param") != "500y500") {
            reply.status = 404;
            return;
        }
        reply.set_content(fake_cover(), "image/jpeg");
    });
    // The radio's picture, asked for apart from the album picture's requests.
    http.Get("/radio.jpg", [](const httplib::Request &, httplib::Response &reply) {
        reply.set_content(fake_cover(), "image/jpeg");
    });
    http.Get("/requests", [](const httplib::Request &, httplib::Response &reply) {
        const std::lock_guard lock(image_requests_mutex);
        reply.set_content(image_requests, "text/plain");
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
        int images = -1;
        std::vector<std::unique_ptr<running_server>> servers;
        servers.push_back(
            std::make_unique<running_server>(certs + "/server", serve_images, images));
        images_port = images;
        servers.push_back(std::make_unique<running_server>(certs + "/server", serve_music, music));
        servers.push_back(
            std::make_unique<running_server>(certs + "/server", serve_audio, resolver));
        servers.push_back(
            std::make_unique<running_server>(certs + "/rogue_server", serve_music, rogue));
        std::cout << "music=" << music << " resolver=" << resolver << " rogue=" << rogue
                  << " images=" << images << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
        stop_holding();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
