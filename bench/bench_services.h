#pragma once

#include "generated_audio.h"
#include "song_set.h"
#include "support/fake_service.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The id the resolver serves a single song of this size under. The music service names every
// single song "big song".
std::uint64_t single_song_id(qint64 bytes);

// The two fake services with everything the figures ask of them, made before the first request.
class bench_services {
public:
    bench_services(const generated_audio &audio, const std::vector<song_set> &sets,
                   const std::vector<qint64> &single_songs, int tracks);

    // The largest playlist of figure 5 (200,000 tracks, 72 MiB) is beyond a lookup's limit,
    // which is not what that figure measures.
    services endpoints() const
    {
        services s = test_services(music, resolver);
        s.max_lookup_size = qint64{1} << 30;
        return s;
    }
    QString audio_url(std::uint64_t song) const;
    const std::string &playlist(const QString &id) const { return playlists.at(id.toStdString()); }
    std::size_t resolver_requests() const { return resolver.requests().size(); }
    // TLS handshakes the resolver completed, as OpenSSL counts them.
    long resolver_handshakes();

    // Each song the resolver starts sending from now on goes at this many bytes a second, as
    // over a line slower than the disk; 0 sends as fast as the loopback takes it.
    void throttle(qint64 bytes_per_second) { rate = bytes_per_second; }

private:
    void serve_playlists();
    void serve_audio(const generated_audio &audio);

    std::map<std::string, std::string> playlists;
    std::map<std::string, qint64> audio_sizes;
    std::atomic<qint64> rate{0};
    fake_service music;
    fake_service resolver;
};
