#pragma once

#include "generated_audio.h"
#include "library_set.h"
#include "radio_set.h"
#include "settings.h"
#include "song_set.h"
#include "support/fake_service.h"
#include "support/request_limit.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The id the resolver serves a single song of this size under. The music service names every
// single song "big song".
std::uint64_t single_song_id(qint64 bytes);

// The most an album's cover, in the song's tag, and the song's lyrics beside it add to what a
// run writes for one song.
constexpr qint64 most_added_per_song = 128 * kib;

// What a limit on the music service saw of the requests it judged.
struct limit_seen {
    std::size_t answered = 0;
    std::size_t refused = 0; // with 406
    bool locked_out = false;
};

// The three fake services, the music service, the resolver and the image host of the albums'
// covers, with everything the figures ask of them, made before the first request.
class bench_services {
public:
    bench_services(const generated_audio &audio, const std::vector<song_set> &sets,
                   const std::vector<radio_set> &radios, const std::vector<library_set> &libraries,
                   const std::vector<qint64> &single_songs, int tracks);

    // The largest playlist of figure 5 (200,000 tracks, 75 MiB) is beyond a lookup's limit,
    // which is not what that figure measures. The image host is trusted through the same CA.
    services endpoints() const
    {
        services s = endpoints_with_own_waits();
        quick_waits(s);
        return s;
    }
    // The same with the program's own waits and pace, those a user's run keeps to when the
    // service refuses.
    services endpoints_with_own_waits() const
    {
        services s;
        s.music = music.endpoint();
        s.resolver = resolver.endpoint();
        s.ca_file = test_cert("ca.pem");
        s.max_lookup_size = qint64{1} << 30;
        return s;
    }
    // The addresses a run asks for, as the program forms them.
    QString audio_url(std::uint64_t song) const;
    QString cover_url(const song_set &set, int album) const;
    QString cover_url(const radio_set &radio, int group) const;
    QString lyric_url(std::uint64_t song) const;
    const std::string &playlist(const QString &id) const { return playlists.at(id.toStdString()); }
    std::size_t resolver_requests() const { return resolver.requests().size(); }
    std::size_t cover_requests() const { return images.requests().size(); }
    std::size_t lyric_requests() const;
    std::size_t music_requests() const { return music.requests().size(); }
    // When each request came, in order: to the music service for that path, of any of the three
    // services (the first requests of a run), of the resolver (the songs' audio).
    using moment = std::chrono::steady_clock::time_point;
    std::vector<moment> music_requests_at(const std::string &path) const;
    std::vector<moment> requests_at() const;
    std::vector<moment> resolver_requests_at() const;
    // Lyric requests for the songs whose lyrics always fail.
    std::size_t failing_lyric_requests() const;
    // TLS handshakes the resolver completed, as OpenSSL counts them.
    long resolver_handshakes();

    // Each song the resolver starts sending from now on goes at this many bytes a second, as
    // over a line slower than the disk; 0 sends as fast as the loopback takes it.
    void throttle(qint64 bytes_per_second) { rate = bytes_per_second; }
    // Every reply of the three services from now on leaves this long after its request came, as
    // from a service far away; a throttled song's line starts then. 0 answers at once.
    void delay_replies(std::chrono::milliseconds delay) { reply_delay = delay; }
    // From now on the music service answers at most per_second requests in any second, code 406
    // past that, and -460 to everything once it has refused more than lockout_after within a
    // minute, as the real one rations a client.
    void limit_music(std::size_t per_second, std::size_t lockout_after);
    // The next answer for the song from its first byte drops its connection after that many
    // bytes, as a line that drops does. Every answer names its song by an ETag and honours a
    // Range, so that the rest can be asked for.
    void cut_next(std::uint64_t song, qint64 after);
    // The songs' bytes sent so far, of every answer.
    qint64 audio_bytes_sent() const { return audio_sent; }
    // Ends the limit, and says what it saw.
    limit_seen lift_music_limit();

private:
    // The handler, answering after the delay in force when its request came.
    httplib::Server::Handler delayed(httplib::Server::Handler handler);
    // A music service's handler, answering only what the limit in force lets through.
    httplib::Server::Handler limited(httplib::Server::Handler handler);
    void serve_playlists();
    void serve_radios();
    void serve_libraries();
    void serve_lyrics();
    void serve_covers();
    void serve_audio(const generated_audio &audio);

    std::map<std::string, std::string> playlists;
    std::map<std::string, std::string> radio_pages;     // by radio id
    std::map<std::string, std::string> library_replies; // by listener id
    std::map<std::string, std::string> covers;          // by path
    std::map<std::string, qint64> audio_sizes;
    // Songs whose lyric reply says "nolyric", and those whose lyric request answers 503.
    std::set<std::string> instrumentals;
    std::set<std::string> failing_lyrics;
    std::atomic<qint64> rate{0};
    std::atomic<std::chrono::milliseconds> reply_delay{std::chrono::milliseconds(0)};
    std::mutex limit_lock;
    std::shared_ptr<request_limit> limit; // none when the service answers everything
    std::atomic<std::size_t> limit_answered{0};
    std::mutex cut_lock;
    std::map<std::string, qint64> cuts; // by song id, for its next answer from its first byte
    std::atomic<qint64> audio_sent{0};
    fake_service music;
    fake_service resolver;
    fake_service images;
};
