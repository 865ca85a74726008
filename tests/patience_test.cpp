// What the music service asked of the runs, through the window: kept by its host alone and
// across runs, and what the runs make of refusals, of the songs' own trouble and of lyrics
// given up.

#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// moc stops reading a file at raw string literals such as the JSON pieces below, and then finds
// no test class, so they stay escaped.
// NOLINTBEGIN(modernize-raw-string-literal)

namespace {

using namespace std::chrono_literals;

const std::string lyric_reply = "{\"code\":200,\"lrc\":{\"lyric\":\"[00:01.00]la\\n\"}}";

// The lyric requests of the song of that id.
int lyrics_asked(const fake_service &music, int id)
{
    const std::vector<fake_service::seen> seen = music.requests();
    return static_cast<int>(std::count_if(seen.begin(), seen.end(), [id](const auto &request) {
        return request.path == "/api/song/lyric" &&
               request.target.find("id=" + std::to_string(id) + "&") != std::string::npos;
    }));
}

// The fake services and the window, with waits short unless the test sets its own; without a
// resolver the songs come by the music service's media address.
struct patience_world {
    explicit patience_world(bool with_resolver, const std::function<void(services &)> &tune = {})
        : app(endpoints(with_resolver, tune))
    {
    }

    services endpoints(bool with_resolver, const std::function<void(services &)> &tune) const
    {
        services s = with_resolver ? test_services(music, resolver) : test_services(music);
        if (tune)
            tune(s);
        return s;
    }

    QString song_file(int id, const char *ending = ".mp3") const
    {
        return QDir(here.save_folder()).filePath(u"小明/song "_qs) + QString::number(id) +
               QString::fromLatin1(ending);
    }

    scratch_directory here;
    fake_service music;
    fake_service resolver;
    app_under_test app;
};

} // namespace

class patience_test : public QObject {
    Q_OBJECT

private slots:
    // The last songs' lyrics always answer 503 without a wait: once every song is started
    // nothing else comes between those answers, and they are still the songs' own trouble, each
    // asked its three times after its own waits. A refusal of the service would give lyrics up
    // at once here.
    void last_songs_lyrics_failing_alone_end_the_run()
    {
        patience_world world(true, [](services &s) { s.lyrics_refused_for = 0ms; });
        auto &[here, music, resolver, app] = world;
        constexpr int songs = 6;
        music.server().Get("/api/playlist/detail", answer(numbered_playlist(songs)));
        music.server().Get("/api/song/lyric",
                           [](const httplib::Request &request, httplib::Response &response) {
                               const std::string id = request.get_param_value("id");
                               if (id == "5" || id == "6")
                                   response.status = 503;
                               else
                                   response.set_content(lyric_reply, "application/json");
                           });
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        for (int id = 1; id <= songs; ++id) {
            QCOMPARE(song_audio(world.song_file(id)),
                     QByteArray::fromStdString(audio_for(std::to_string(id))));
            QCOMPARE(QFile::exists(world.song_file(id, ".lrc")), id < 5);
        }
        QCOMPARE(lyrics_asked(music, 5), 3);
        QCOMPARE(lyrics_asked(music, 6), 3);
    }

    // The music service asks for a long wait at its first lyric request and lyrics are given up:
    // the resolver is neither held nor paced by it, and every song's audio is asked for
    // before the service's wait is over.
    void the_service_paces_no_other_host()
    {
        patience_world world(true, [](services &s) { s.lyrics_refused_for = 0ms; });
        auto &[here, music, resolver, app] = world;
        constexpr int songs = 8;
        std::atomic<bool> refused{false};
        music.server().Get("/api/playlist/detail", answer(numbered_playlist(songs)));
        music.server().Get("/api/song/lyric",
                           [&](const httplib::Request &, httplib::Response &response) {
                               response.status = 429;
                               response.set_header("Retry-After", "30");
                               refused = true;
                           });
        // The audio waits for the refusal, so that the later songs are asked for after it.
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &request, httplib::Response &response) {
                for (int i = 0; i < 500 && !refused; ++i)
                    std::this_thread::sleep_for(10ms);
                response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
            });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        for (int id = 1; id <= songs; ++id)
            QCOMPARE(song_audio(world.song_file(id)),
                     QByteArray::fromStdString(audio_for(std::to_string(id))));
        const auto lyrics = music.requests();
        const auto first_refused = std::find_if(lyrics.begin(), lyrics.end(), [](const auto &r) {
            return r.path == "/api/song/lyric";
        });
        QVERIFY(first_refused != lyrics.end());
        const auto audio = resolver.requests();
        QCOMPARE(audio.size(), std::size_t{songs});
        for (const auto &request : audio)
            QVERIFY2(request.at < first_refused->at + 30s, request.target.c_str());
    }

    // Without a resolver the service refuses every song's media address: after a spell of
    // refusals without one answered the run stops, asking for none of the songs not started,
    // each counted as not saved.
    void media_refusals_stop_the_run_data()
    {
        QTest::addColumn<bool>("by_code");
        QTest::newRow("HTTP 429") << false;
        QTest::newRow("code 406") << true;
    }

    void media_refusals_stop_the_run()
    {
        QFETCH(bool, by_code);
        patience_world world(false, [](services &s) {
            s.media_refused_for = 100ms;
            s.refusal_waits = {40ms, 40ms, 40ms, 40ms};
        });
        auto &[here, music, resolver, app] = world;
        constexpr int songs = 8;
        music.server().Get("/api/playlist/detail", answer(numbered_playlist(songs)));
        music.server().Get("/api/song/lyric", answer(lyric_reply));
        music.server().Get("/song/media/outer/url",
                           [by_code](const httplib::Request &, httplib::Response &response) {
                               if (by_code)
                                   response.set_content("{\"code\":406}", "application/json");
                               else
                                   response.status = 429;
                           });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载中断：音乐服务暂时拒绝了请求，请稍后再试"_qs);
        QStringList not_saved = app.status()->toolTip().split(u'\n');
        QCOMPARE(not_saved.size(), songs);
        for (int id = 1; id <= songs; ++id) {
            QVERIFY(!QFile::exists(world.song_file(id)));
            QCOMPARE(not_saved[id - 1],
                     u"song "_qs + QString::number(id) + u".mp3：音乐服务暂时拒绝了请求"_qs);
        }
        const auto seen = music.requests();
        QVERIFY(std::none_of(seen.begin(), seen.end(), [](const auto &request) {
            return request.path == "/song/media/outer/url" &&
                   request.target.find("id=8.mp3") != std::string::npos;
        }));
    }

    // A run gave lyrics up, the service taking the client for a robot. The next run asks again
    // with one request once the wait is over: refused, it gives lyrics up at once; answered, it
    // asks for every song's.
    void lyrics_given_up_are_asked_once_by_the_next_run_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("refused again") << false;
        QTest::newRow("answered") << true;
    }

    void lyrics_given_up_are_asked_once_by_the_next_run()
    {
        QFETCH(bool, answered);
        patience_world world(true);
        auto &[here, music, resolver, app] = world;
        constexpr int songs = 4;
        std::atomic<bool> refusing{true};
        music.server().Get("/api/playlist/detail", answer(numbered_playlist(songs)));
        music.server().Get("/api/song/lyric", [&](const httplib::Request &,
                                                  httplib::Response &response) {
            response.set_content(refusing ? "{\"code\":-460}" : lyric_reply, "application/json");
        });
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        const std::size_t first_run = music.requests().size();
        QVERIFY(QDir(here.save_folder() + u"/小明"_qs).removeRecursively());

        refusing = !answered;
        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        int asked = 0;
        const auto seen = music.requests();
        for (std::size_t at = first_run; at < seen.size(); ++at)
            asked += seen[at].path == "/api/song/lyric" ? 1 : 0;
        QCOMPARE(asked, answered ? songs : 1);
        for (int id = 1; id <= songs; ++id) {
            QVERIFY(QFile::exists(world.song_file(id)));
            QCOMPARE(QFile::exists(world.song_file(id, ".lrc")), answered);
        }
    }
};

// NOLINTEND(modernize-raw-string-literal)

QTEST_MAIN(patience_test)
#include "patience_test.moc"
