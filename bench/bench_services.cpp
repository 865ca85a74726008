#include "bench_services.h"

#include "large_playlist.h"
#include "settings.h"
#include "support/replies.h"

#include "downloading/service/service_query.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A throttled song leaves in pieces of this size, a few milliseconds apart.
constexpr std::size_t throttled_piece = std::size_t{64} * 1024;

std::chrono::nanoseconds time_to_send(std::uint64_t bytes, qint64 bytes_per_second)
{
    return std::chrono::nanoseconds(static_cast<std::int64_t>(
        static_cast<double>(bytes) * 1e9 / static_cast<double>(bytes_per_second)));
}

} // namespace

std::uint64_t single_song_id(qint64 bytes)
{
    return 1'000'000'000 + static_cast<std::uint64_t>(bytes);
}

bench_services::bench_services(const generated_audio &audio, const std::vector<song_set> &sets,
                               const std::vector<qint64> &single_songs, int tracks)
{
    for (const song_set &set : sets) {
        playlists.emplace(set.playlist.toStdString(), set.reply());
        for (int index = 0; index < set.songs; ++index)
            audio_sizes.emplace(std::to_string(set.id(index)), set.song_bytes);
    }
    for (const qint64 bytes : single_songs)
        audio_sizes.emplace(std::to_string(single_song_id(bytes)), bytes);
    for (const int count : {tracks, 2 * tracks})
        playlists.emplace(large_playlist_id(count).toStdString(), large_playlist(count));
    serve_playlists();
    serve_audio(audio);
}

QString bench_services::audio_url(std::uint64_t song) const
{
    return QString::fromStdString(resolver.endpoint().origin() +
                                  resolver_query(std::to_string(song)));
}

long bench_services::resolver_handshakes()
{
    return SSL_CTX_sess_accept_good(resolver.server().ssl_context());
}

// Served in pieces from the one copy, so the service adds no copy of its own to a run.
void bench_services::serve_playlists()
{
    music.server().Get("/api/playlist/detail",
                       [this](const httplib::Request &request, httplib::Response &response) {
                           const auto found = playlists.find(request.get_param_value("id"));
                           if (found == playlists.end()) {
                               response.status = 404;
                               return;
                           }
                           const std::string &body = found->second;
                           response.set_content_provider(
                               body.size(), "application/json;charset=UTF-8",
                               [&body](size_t offset, size_t length, httplib::DataSink &sink) {
                                   const std::size_t piece = std::min<size_t>(length, mib);
                                   return sink.write(body.data() + offset, piece);
                               });
                       });
    music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"big song"}]})"));
}

void bench_services::serve_audio(const generated_audio &audio)
{
    resolver.server().Get("/API/wyy/api.php", [this, &audio](const httplib::Request &request,
                                                             httplib::Response &response) {
        const std::string id = request.get_param_value("id");
        const auto found = audio_sizes.find(id);
        if (found == audio_sizes.end()) {
            response.status = 404;
            return;
        }
        const std::uint64_t song = std::stoull(id);
        const qint64 bytes_per_second = rate;
        const auto started = std::chrono::steady_clock::now();
        response.set_content_provider(
            static_cast<size_t>(found->second), "audio/mpeg",
            [&audio, song, bytes_per_second, started](size_t offset, size_t length,
                                                      httplib::DataSink &sink) {
                std::string_view piece = audio.piece(song, offset, length);
                if (bytes_per_second > 0) {
                    // A piece leaves once the line would have carried it to its last byte.
                    piece = piece.substr(0, throttled_piece);
                    std::this_thread::sleep_until(
                        started + time_to_send(offset + piece.size(), bytes_per_second));
                }
                return sink.write(piece.data(), piece.size());
            });
    });
}
