// What a song's lyrics in transfer do to their song, end to end through the window: a reply that
// is held or trickles holds the song's audio in memory at most 1 MiB and for at most a few
// seconds, and a window closed while the song waits for them, or while only they remain, loses
// neither the song nor the run's list.

#include "support/app_under_test.h"
#include "support/at_next_pump.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/song_tag_reading.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string lyrics_reply = R"({"code":200,"lrc":{"lyric":"[00:01.00]故事的小黄花\n"}})";

// The services with a tag that waits so long for its lyrics.
struct lyric_world {
    explicit lyric_world(std::chrono::milliseconds tag_waits)
        : app(with_tag_wait(test_services(music, resolver), tag_waits))
    {
    }
    static services with_tag_wait(services endpoints, std::chrono::milliseconds tag_waits)
    {
        endpoints.tag_waits_for_lyrics = tag_waits;
        return endpoints;
    }
    QString folder() const { return QDir(here.save_folder()).filePath(u"小明"_qs); }

    scratch_directory here;
    fake_service music;
    fake_service resolver;
    app_under_test app;
};

// The lyric requests are answered once released, or after 10 s.
void hold_lyrics(fake_service &music, const std::atomic<bool> &released)
{
    music.server().Get("/api/song/lyric",
                       [&released](const httplib::Request &, httplib::Response &response) {
                           for (int i = 0; i < 1000 && !released; ++i)
                               std::this_thread::sleep_for(10ms);
                           response.set_content(lyrics_reply, "application/json");
                       });
}

std::string large_audio(std::size_t size)
{
    std::string bytes = audio_for("1");
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes += static_cast<char>(bytes.size() * 7 % 251);
    return bytes;
}

} // namespace

class lyrics_in_transfer_test : public QObject {
    Q_OBJECT

private slots:
    // The window is closed once the song's audio is all in, its lyric reply held: the song is
    // named all the same, with its tag and without its lyrics, which the next run asks for.
    void a_song_all_in_is_named_when_the_window_closes()
    {
        lyric_world world(10s);
        world.music.server().Get("/api/playlist/detail",
                                 answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
        std::atomic<bool> released{false};
        hold_lyrics(world.music, released);
        // A second after the audio's last byte went, for the run to read it.
        QTimer closer;
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [&] { world.app.root->close(); });
        at_next_pump close([&] { closer.start(1s); });
        const std::string audio = audio_for("1");
        world.resolver.server().Get("/API/wyy/api.php", [&](const httplib::Request &,
                                                            httplib::Response &response) {
            response.set_content_provider(audio.size(), "audio/mpeg",
                                          [&](std::size_t, std::size_t, httplib::DataSink &sink) {
                                              if (!sink.write(audio.data(), audio.size()))
                                                  return false;
                                              close.post();
                                              return true;
                                          });
        });

        world.app.start_with(world.app.playlist_entry(), u"77"_qs);
        released = true;

        QVERIFY(!world.app.root->isVisible());
        QCOMPARE(listing(world.folder()), QStringList{u"晴天.mp3"_qs});
        QCOMPARE(song_audio(world.folder() + u"/晴天.mp3"_qs), QByteArray::fromStdString(audio));
        QCOMPARE(tag_of(world.folder() + u"/晴天.mp3"_qs).texts.at("TIT2"), std::string("晴天"));
        QCOMPARE(tag_of(world.folder() + u"/晴天.mp3"_qs).lyrics, std::optional<std::string>());
    }

    // A lyric reply that sends a few bytes at a time holds its song no longer than the tag's
    // wait: the song is named before the reply has ended, without lyrics in its tag, and the
    // lyrics go into its .lrc when they have come.
    void a_trickling_reply_holds_its_song_no_longer()
    {
        lyric_world world(300ms);
        const QString song = world.folder() + u"/晴天.mp3"_qs;
        world.music.server().Get("/api/playlist/detail",
                                 answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
        std::atomic<bool> named_before_the_last_byte{false};
        world.music.server().Get(
            "/api/song/lyric", [&](const httplib::Request &, httplib::Response &response) {
                response.set_content_provider(
                    lyrics_reply.size(), "application/json",
                    [&](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                        // 12 bytes every 150 ms: about 1.2 s for the whole reply.
                        std::this_thread::sleep_for(150ms);
                        const std::size_t piece =
                            std::min<std::size_t>(12, lyrics_reply.size() - offset);
                        if (offset + piece == lyrics_reply.size())
                            named_before_the_last_byte = QFile::exists(song);
                        return sink.write(lyrics_reply.data() + offset, piece);
                    });
            });
        serve_audio(world.resolver);

        world.app.start_with(world.app.playlist_entry(), u"77"_qs);

        QCOMPARE(world.app.status()->text(), u"下载完成"_qs);
        QVERIFY(named_before_the_last_byte);
        QCOMPARE(tag_of(song).lyrics, std::optional<std::string>());
        QCOMPARE(song_audio(song), QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(read_file(world.folder() + u"/晴天.lrc"_qs),
                 QByteArray("\xef\xbb\xbf[ti:晴天]\n[00:01.00]故事的小黄花\n"));
    }

    // The window is closed once every song has ended, their lyrics waiting after a refusal: the
    // run's list of the songs on disk is written all the same.
    void the_list_is_written_when_the_window_closes_while_only_lyrics_remain()
    {
        lyric_world world(10s);
        world.music.server().Get(
            "/api/playlist/detail",
            answer(playlist_reply("小明", R"([{"name":"晴天","id":1},{"name":"稻香","id":2}])")));
        world.music.server().Get("/api/song/lyric",
                                 [](const httplib::Request &, httplib::Response &response) {
                                     response.status = 429;
                                     response.set_header("Retry-After", "10");
                                 });
        serve_audio(world.resolver);
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (world.app.button()->text() == u"2/2"_qs)
                world.app.root->close();
        });
        watcher.start(1);

        world.app.start_with(world.app.playlist_entry(), u"77"_qs);

        QVERIFY(!world.app.root->isVisible());
        QCOMPARE(listing(world.folder()),
                 (QStringList{u"list.m3u8"_qs, u"晴天.mp3"_qs, u"稻香.mp3"_qs}));
        QCOMPARE(read_file(world.folder() + u"/list.m3u8"_qs),
                 QByteArray("#EXTM3U\n#PLAYLIST:list\n#MELVORAN:playlist=77\n"
                            "#EXTINF:-1,晴天\n晴天.mp3\n#EXTINF:-1,稻香\n稻香.mp3\n"));
    }

    // A large song streams while its lyric reply is held: what the run takes of it meanwhile is
    // the 1 MiB it may hold before its tag, and what the sockets buffer, far from the whole; once
    // the reply comes the song is saved whole, its lyrics in its tag.
    void a_song_waiting_for_its_tag_holds_at_most_1_mib()
    {
        lyric_world world(30s);
        const QString song = world.folder() + u"/晴天.mp3"_qs;
        world.music.server().Get("/api/playlist/detail",
                                 answer(playlist_reply("小明", R"([{"name":"晴天","id":1}])")));
        std::atomic<bool> released{false};
        hold_lyrics(world.music, released);
        const std::string audio = large_audio(std::size_t{64} << 20);
        std::atomic<std::size_t> sent{0};
        world.resolver.server().Get("/API/wyy/api.php", [&](const httplib::Request &,
                                                            httplib::Response &response) {
            response.set_content_provider(
                audio.size(), "audio/mpeg",
                [&](std::size_t offset, std::size_t left, httplib::DataSink &sink) {
                    const std::size_t piece = std::min<std::size_t>(left, std::size_t{64} << 10);
                    if (!sink.write(audio.data() + offset, piece))
                        return false;
                    sent = offset + piece;
                    return true;
                });
        });
        // Once nothing more has gone for half a second, or after 5 s, the reply is let through.
        std::size_t sent_while_held = 0;
        std::size_t last_seen = 0;
        auto last_change = std::chrono::steady_clock::now();
        const auto started = last_change;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (sent != last_seen) {
                last_seen = sent;
                last_change = now;
            }
            if (last_seen > 0 && (now - last_change >= 500ms || now - started >= 5s)) {
                sent_while_held = last_seen;
                released = true;
                watcher.stop();
            }
        });
        watcher.start(5);

        world.app.start_with(world.app.playlist_entry(), u"77"_qs);

        QVERIFY2(sent_while_held > 0 && sent_while_held < (std::size_t{16} << 20),
                 qPrintable(QString::number(sent_while_held)));
        QCOMPARE(world.app.status()->text(), u"下载完成"_qs);
        QVERIFY(song_audio(song) == QByteArray::fromStdString(audio));
        QCOMPARE(tag_of(song).lyrics, std::optional<std::string>("[00:01.00]故事的小黄花\n"));
    }
};

QTEST_MAIN(lyrics_in_transfer_test)
#include "lyrics_in_transfer_test.moc"
