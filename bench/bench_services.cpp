/*
 * Answers a benchmark's requests from three fake services holding prepared playlists, radios,
 * libraries, lyrics, covers and audio, and tells afterwards what was asked and when. The
 * constructor fills the maps and then registers the handlers; the maps do not change after that,
 * so handlers on several threads read them without a lock. What may change during a run, the rate,
 * the delay, the limit and the pending cuts, is atomic or kept under a mutex. Music requests pass
 * the limit first and then the delay, covers and audio the delay alone. Audio comes from the
 * caller's generated_audio, held by reference, which has to outlive this object.
 */
#include "bench_services.h"

#include "large_playlist.h"
#include "support/replies.h"

#include "downloading/service/service_query.h"
#include "downloading/tags/cover_address.h"
#include "downloading/tags/lyrics_reply.h"

#include <openssl/ssl.h>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

namespace {

// A throttled song leaves in pieces of this size, a few milliseconds apart.
constexpr std::size_t throttled_piece = std::size_t{64} * 1024;

// The rate has to be above 0, which the caller checks, since 0 means no throttle. 65,536 bytes at
// 1,000,000 bytes a second give 65,536,000 ns, about 65.5 ms.
std::chrono::nanoseconds time_to_send(std::uint64_t bytes, qint64 bytes_per_second)
{
    // Worked out in double, because bytes times 1e9 would overflow 64 bits from about 18.4 GB on.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(
        static_cast<double>(bytes) * 1e9 / static_cast<double>(bytes_per_second)));
}

// A cover as the service scales one to 500 by 500 pixels, 56 to 96 KiB: the start of a JPEG
// with its JFIF header, bytes as dense as compressed picture data, and the end of the image.
std::string cover_jpeg(std::uint64_t seed)
{
    using namespace std::string_view_literals;
    // The remainder picks one of five sizes: seed 7 gives 7 % 5 = 2, so 56 + 20 = 76 KiB.
    const auto size = static_cast<std::size_t>((56 + seed % 5 * 10) * kib);
    // The sv suffix keeps the header's zero bytes; as a plain C string it would end at the first
    // of them, after four bytes.
    std::string bytes("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"sv);
    // Seeded by the caller, so one album's cover has the same bytes each time it is built.
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> byte(0, 255);
    // Stops two bytes short, leaving room for the end marker, so that the whole comes to exactly
    // size bytes.
    while (bytes.size() < size - 2)
        bytes += static_cast<char>(byte(random));
    return bytes + "\xff\xd9";
}

// A song's lyrics as the service keeps them, 1.5 to 1.8 KiB of reply: a credits line and lines
// of Chinese, each with its English translation under the same time stamp.
std::string lyric_reply(const std::string &song_id)
{
    const QString id = QString::fromStdString(song_id);
    QString original = QStringLiteral("[00:00.00] 作词 : 词人 %1\n").arg(id);
    QString translation;
    for (int line = 1; line <= 18; ++line) {
        const int hundredths = line * 731;
        const QString stamp = QStringLiteral("[%1:%2.%3]")
                                  .arg(hundredths / 6000, 2, 10, QChar(u'0'))
                                  .arg(hundredths / 100 % 60, 2, 10, QChar(u'0'))
                                  .arg(hundredths % 100, 2, 10, QChar(u'0'));
        const QString number = QString::number(line);
        original += QStringLiteral("%1第%2句，唱给第 %3 首歌\n").arg(stamp, number, id);
        translation += QStringLiteral("%1Line %2, sung for song %3\n").arg(stamp, number, id);
    }
    return boost::json::serialize(boost::json::object{
        {"code", 200},
        {"lrc", boost::json::object{{"version", 7}, {"lyric", original.toStdString()}}},
        {"tlyric", boost::json::object{{"version", 2}, {"lyric", translation.toStdString()}}},
    });
}

// What the service answers for a song without words.
constexpr const char *instrumental_reply =
    R"({"sgc":false,"sfy":false,"qfy":false,"nolyric":true,"code":200})";

// Served in pieces from the one copy, so the service adds no copy of its own to a run.
void send_from(const std::string &body, const char *type, httplib::Response &response)
{
    // The provider holds body by reference and runs after the handler has returned, so body must
    // be an entry of a map that stays as it is, never a local string. The maps are declared before
    // the services in the class and so are destroyed after them.
    response.set_content_provider(body.size(), type,
                                  [&body](size_t offset, size_t length, httplib::DataSink &sink) {
                                      // At most 1 MiB for each call; the library calls again with
                                      // a later offset until the body is out.
                                      const std::size_t piece = std::min<size_t>(length, mib);
                                      return sink.write(body.data() + offset, piece);
                                  });
}

} // namespace

// Size and id determine each other, so two different sizes cannot share an id: 10,485,760 bytes
// are served as song 1,010,485,760. A size listed twice gives the same entry twice, and emplace
// keeps the first.
std::uint64_t single_song_id(qint64 bytes)
{
    return 1'000'000'000 + static_cast<std::uint64_t>(bytes);
}

bench_services::bench_services(const generated_audio &audio, const std::vector<song_set> &sets,
                               const std::vector<radio_set> &radios,
                               const std::vector<library_set> &libraries,
                               const std::vector<qint64> &single_songs, int tracks)
{
    for (const song_set &set : sets) {
        // Replies carry the image host's own origin in their cover addresses. It can be asked for
        // here because the services are members, constructed before this body runs.
        playlists.emplace(set.playlist.toStdString(), set.reply(images.endpoint().origin()));
        for (int index = 0; index < set.songs; ++index) {
            const std::string id = std::to_string(set.id(index));
            audio_sizes.emplace(id, set.song_bytes);
            if (set.instrumental(index))
                instrumentals.insert(id);
            if (set.lyrics_fail(index))
                failing_lyrics.insert(id);
        }
        // One cover for each album, not for each song, seeded by the first id plus the album's
        // number so that neighbouring albums differ in size and bytes.
        for (int album = 0; album < set.albums(); ++album)
            covers.emplace(set.cover_path(album),
                           cover_jpeg(set.first_id + static_cast<std::uint64_t>(album)));
    }
    for (const radio_set &radio : radios) {
        radio_pages.emplace(radio.radio.toStdString(),
                            radio.page_reply(images.endpoint().origin()));
        for (int index = 0; index < radio.programs; ++index)
            audio_sizes.emplace(std::to_string(radio.track(index)), radio.program_bytes);
        for (int group = 0; group < radio.groups(); ++group)
            covers.emplace(radio.cover_path(group),
                           cover_jpeg(radio.first_track + static_cast<std::uint64_t>(group)));
    }
    // A library's songs are those of its song set, whose own playlist serves them.
    for (const library_set &library : libraries) {
        library_replies.emplace(library.user.toStdString(), library.library_reply());
        for (int k = 0; k < library.playlists; ++k)
            playlists.emplace(library.playlist_id(k).toStdString(),
                              library.playlist_reply(k, images.endpoint().origin()));
    }
    for (const qint64 bytes : single_songs)
        audio_sizes.emplace(std::to_string(single_song_id(bytes)), bytes);
    // Two playlists, one twice as long as the other: with tracks at 100,000 they hold 100,000 and
    // 200,000.
    for (const int count : {tracks, 2 * tracks})
        playlists.emplace(large_playlist_id(count).toStdString(), large_playlist(count));
    // Handlers are registered last, once the maps they read are full.
    serve_playlists();
    serve_radios();
    serve_libraries();
    serve_lyrics();
    serve_covers();
    serve_audio(audio);
}

// The cut waits in the map until an answer without a Range takes it. A second call for the same
// song before then replaces the first, and 0 drops the connection before any audio byte.
void bench_services::cut_next(std::uint64_t song, qint64 after)
{
    const std::scoped_lock held(cut_lock);
    cuts[std::to_string(song)] = after;
}

QString bench_services::audio_url(std::uint64_t song) const
{
    return QString::fromStdString(resolver.endpoint().origin() +
                                  resolver_query(std::to_string(song)));
}

// Goes through cover_address, as the program's own requests do, so the result can differ from the
// plain path used as the key in covers. The handler looks up the request's path without its query.
QString bench_services::cover_url(const song_set &set, int album) const
{
    return QString::fromStdString(
        cover_address(images.endpoint().origin() + set.cover_path(album)).value());
}

QString bench_services::cover_url(const radio_set &radio, int group) const
{
    return QString::fromStdString(
        cover_address(images.endpoint().origin() + radio.cover_path(group)).value());
}

QString bench_services::lyric_url(std::uint64_t song) const
{
    return QString::fromStdString(music.endpoint().origin() + lyric_query(std::to_string(song)));
}

std::size_t bench_services::lyric_requests() const
{
    const std::vector<fake_service::seen> seen = music.requests();
    return static_cast<std::size_t>(
        std::count_if(seen.begin(), seen.end(), [](const fake_service::seen &request) {
            return request.path == "/api/song/lyric";
        }));
}

namespace {

// An empty path takes requests of any path. The times stay in the order of the list given.
std::vector<bench_services::moment> moments_of(const std::vector<fake_service::seen> &seen,
                                               const std::string &path = {})
{
    std::vector<bench_services::moment> moments;
    for (const fake_service::seen &request : seen)
        if (path.empty() || request.path == path)
            moments.push_back(request.at);
    return moments;
}

} // namespace

std::vector<bench_services::moment> bench_services::music_requests_at(const std::string &path) const
{
    return moments_of(music.requests(), path);
}

std::vector<bench_services::moment> bench_services::requests_at() const
{
    std::vector<moment> all = moments_of(music.requests());
    for (const fake_service *other : {&resolver, &images}) {
        const std::vector<moment> more = moments_of(other->requests());
        all.insert(all.end(), more.begin(), more.end());
    }
    // The three lists were joined one after another, so their times have to be put in one order.
    std::sort(all.begin(), all.end());
    return all;
}

std::vector<bench_services::moment> bench_services::resolver_requests_at() const
{
    return moments_of(resolver.requests());
}

std::size_t bench_services::failing_lyric_requests() const
{
    const std::vector<fake_service::seen> seen = music.requests();
    return static_cast<std::size_t>(
        std::count_if(seen.begin(), seen.end(), [this](const fake_service::seen &request) {
            if (request.path != "/api/song/lyric")
                return false;
            // The target is "/api/song/lyric?id=<id>&...", as lyric_query makes it.
            const std::size_t id = request.target.find("id=") + 3;
            // For "/api/song/lyric?id=42&..." the id starts at 19 and the '&' is at 21, so two
            // characters are taken. Without an '&' the length becomes huge and substr stops at the
            // end of the target.
            return failing_lyrics.contains(
                request.target.substr(id, request.target.find('&', id) - id));
        }));
}

// Sleeps on the thread that serves the request, before the wrapped handler runs. The delay is read
// once for each request, so a later change leaves a request already waiting as it is.
httplib::Server::Handler bench_services::delayed(httplib::Server::Handler handler)
{
    return [this, handler = std::move(handler)](const httplib::Request &request,
                                                httplib::Response &response) {
        std::this_thread::sleep_for(reply_delay.load());
        handler(request, response);
    };
}

// Wraps around delayed, so a request is judged when it arrives and not after its delay; otherwise
// the delay would shift the times the limit counts by.
httplib::Server::Handler bench_services::limited(httplib::Server::Handler handler)
{
    return [this, handler = std::move(handler)](const httplib::Request &request,
                                                httplib::Response &response) {
        std::shared_ptr<request_limit> judge;
        {
            const std::lock_guard guard(limit_lock);
            // A copy of the shared pointer keeps this limit alive for the request even if it is
            // lifted or replaced meanwhile. The lock ends with the block, so that requests do not
            // wait for each other's delays.
            judge = limit;
        }
        if (!judge) {
            handler(request, response);
            return;
        }
        judge->behind(
            [this, &handler](const httplib::Request &let_through, httplib::Response &answer) {
                // Runs only for requests the limit lets through, which makes this the count of
                // answered ones.
                ++limit_answered;
                handler(let_through, answer);
            })(request, response);
    };
}

// Replaces a limit already in force with a new one, whose counts start afresh.
void bench_services::limit_music(std::size_t per_second, std::size_t lockout_after)
{
    const std::lock_guard guard(limit_lock);
    limit = std::make_shared<request_limit>(per_second, lockout_after);
    limit_answered = 0;
}

// Takes the limit away under the lock, so requests from then on find none and are answered
// directly. A request that took its copy earlier is still judged by it, so the figures are final
// once the run's requests are over. With no limit in force the result is zeros and false.
limit_seen bench_services::lift_music_limit()
{
    std::shared_ptr<request_limit> lifted;
    {
        const std::lock_guard guard(limit_lock);
        lifted = std::exchange(limit, nullptr);
    }
    if (!lifted)
        return {};
    return {limit_answered.load(), lifted->refusals(), lifted->locked_out()};
}

// A running total for the resolver's TLS context: one run's share is the difference between a call
// before it and a call after it.
long bench_services::resolver_handshakes()
{
    return SSL_CTX_sess_accept_good(resolver.server().ssl_context());
}

void bench_services::serve_playlists()
{
    const auto playlist = [this](const httplib::Request &request, httplib::Response &response) {
        const auto found = playlists.find(request.get_param_value("id"));
        if (found == playlists.end()) {
            response.status = 404;
            return;
        }
        send_from(found->second, "application/json;charset=UTF-8", response);
    };
    music.server().Get("/api/playlist/detail", limited(delayed(playlist)));
    music.server().Get("/api/song/detail/",
                       limited(delayed(answer(R"({"songs":[{"name":"big song"}]})"))));
}

namespace {

// One page of a list the service pages by offset: the whole list at offset 0, an empty page
// past it (whose JSON text is given), 404 for an id it does not know.
httplib::Server::Handler first_page_of(const std::map<std::string, std::string> &lists,
                                       const char *id_name, std::string empty_page)
{
    // Keeps lists by reference, so it has to be a member map and not a temporary; empty_page is
    // moved in and owned by the handler.
    return [&lists, id_name, empty_page = std::move(empty_page)](const httplib::Request &request,
                                                                 httplib::Response &response) {
        const auto found = lists.find(request.get_param_value(id_name));
        if (found == lists.end()) {
            response.status = 404;
            return;
        }
        const std::string offset = request.get_param_value("offset");
        // A missing offset reads as an empty string and counts as the first page. An offset of
        // "30" gets the empty page, which tells a client that pages on that the list has ended.
        if (!offset.empty() && offset != "0") {
            response.set_content(empty_page, "application/json;charset=UTF-8");
            return;
        }
        send_from(found->second, "application/json;charset=UTF-8", response);
    };
}

} // namespace

void bench_services::serve_radios()
{
    music.server().Get(
        "/api/dj/program/byradio",
        limited(delayed(first_page_of(radio_pages, "radioId",
                                      R"({"code":200,"count":0,"more":false,"programs":[]})"))));
}

void bench_services::serve_libraries()
{
    music.server().Get("/api/user/playlist",
                       limited(delayed(first_page_of(
                           library_replies, "uid", R"({"code":200,"more":false,"playlist":[]})"))));
}

// Every song the resolver serves has lyrics, made as they are asked for, but the instrumentals
// and the songs whose lyrics always fail.
void bench_services::serve_lyrics()
{
    const auto lyrics = [this](const httplib::Request &request, httplib::Response &response) {
        const std::string id = request.get_param_value("id");
        if (!audio_sizes.contains(id)) {
            response.status = 404;
            return;
        }
        // Tested before the instrumentals, so a song in both sets answers 503.
        if (failing_lyrics.contains(id)) {
            response.status = 503;
            return;
        }
        response.set_content(instrumentals.contains(id) ? instrumental_reply : lyric_reply(id),
                             "application/json;charset=UTF-8");
    };
    music.server().Get("/api/song/lyric", limited(delayed(lyrics)));
}

void bench_services::serve_covers()
{
    const auto cover = [this](const httplib::Request &request, httplib::Response &response) {
        const auto found = covers.find(request.path);
        if (found == covers.end()) {
            response.status = 404;
            return;
        }
        send_from(found->second, "image/jpeg", response);
    };
    // No limit here, since that stands for the music service's rationing alone. The key in covers
    // is the whole path, "/cover/" included.
    images.server().Get(R"(/cover/.+)", delayed(cover));
}

void bench_services::serve_audio(const generated_audio &audio)
{
    const auto song_audio = [this, &audio](const httplib::Request &request,
                                           httplib::Response &response) {
        const std::string id = request.get_param_value("id");
        const auto found = audio_sizes.find(id);
        if (found == audio_sizes.end()) {
            response.status = 404;
            return;
        }
        // Cannot throw: the id was found in audio_sizes, whose keys are numbers written by
        // to_string.
        const std::uint64_t song = std::stoull(id);
        // Read once for each answer, so a change of rate leaves songs already on their way at
        // their old speed.
        const qint64 bytes_per_second = rate;
        // The delay is over by now, because delayed calls this handler after its sleep, so the
        // throttled line starts from here.
        const auto started = std::chrono::steady_clock::now();
        qint64 cut_at = found->second;
        // Only an answer from the first byte uses up a cut, and erases it. The request for the
        // rest carries a Range, so it is not cut and leaves any waiting cut alone.
        if (request.ranges.empty()) {
            const std::scoped_lock held(cut_lock);
            if (const auto cut = cuts.find(id); cut != cuts.end()) {
                cut_at = cut->second;
                cuts.erase(cut);
            }
        }
        // A song's bytes never change: its id names them. The library answers a Range itself.
        response.set_header("ETag", "\"" + id + "\"");
        response.set_content_provider(
            static_cast<size_t>(found->second), "audio/mpeg",
            [this, &audio, song, bytes_per_second, started, cut_at](size_t offset, size_t length,
                                                                    httplib::DataSink &sink) {
                // Returning false ends the answer short of its announced length, which the client
                // sees as a broken transfer. Without a cut, cut_at is the song's size and this is
                // not reached.
                if (static_cast<qint64>(offset) >= cut_at)
                    return false; // the connection dropped
                // The length is held to cut_at, so no byte past the cut goes out: with a cut at
                // 100,000 and offset 65,536, at most 34,464 bytes are asked for.
                std::string_view piece = audio.piece(
                    song, offset, std::min<size_t>(length, static_cast<size_t>(cut_at) - offset));
                if (bytes_per_second > 0) {
                    // A piece leaves once the line would have carried it to its last byte.
                    piece = piece.substr(0, throttled_piece);
                    // Waits for a point counted from the start, not for a span after the last
                    // piece, so that late wake-ups do not add up. At 1,000,000 bytes a second an
                    // answer from the first byte sends its first full piece after 65.5 ms and its
                    // second after 131.1 ms.
                    std::this_thread::sleep_until(
                        started + time_to_send(offset + piece.size(), bytes_per_second));
                }
                audio_sent += static_cast<qint64>(piece.size());
                return sink.write(piece.data(), piece.size());
            });
    };
    resolver.server().Get("/API/wyy/api.php", delayed(song_audio));
}
