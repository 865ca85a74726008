// The music service's limits end to end through the window: a service that answers only a few
// requests a second and locks out a client it keeps refusing, and the status field while a run
// waits for it.

#include "support/app_under_test.h"
#include "support/captured_stderr.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/request_limit.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>

// moc stops reading a file at raw string literals such as the JSON pieces below, and then finds
// no test class, so they stay escaped.
// NOLINTBEGIN(modernize-raw-string-literal)

namespace {

const std::string lyric_reply = "{\"code\":200,\"lrc\":{\"lyric\":\"[00:01.00]la\\n\"}}";

// The music service, whose media addresses redirect to a CDN of its own, and the window, with
// no resolver: every request of a run but the audio itself goes to the music service. Waits are
// short unless the test sets its own.
struct media_world {
    explicit media_world(const std::function<void(services &)> &tune = {})
        : app(endpoints(music, tune))
    {
        cdn.server().Get("/audio/(\\d+)\\.mp3",
                         [](const httplib::Request &request, httplib::Response &response) {
                             response.set_content(audio_for(request.matches[1]), "audio/mpeg");
                         });
    }

    static services endpoints(const fake_service &music,
                              const std::function<void(services &)> &tune)
    {
        services s = test_services(music);
        if (tune)
            tune(s);
        return s;
    }

    // The media address's redirect to the song's audio on the CDN.
    httplib::Server::Handler media() const
    {
        return [origin = cdn.endpoint().origin()](const httplib::Request &request,
                                                  httplib::Response &response) {
            std::string id = request.get_param_value("id");
            id = id.substr(0, id.find('.'));
            response.set_redirect(origin + "/audio/" + id + ".mp3", 302);
        };
    }

    QString playlist_folder() const { return QDir(here.save_folder()).filePath(u"小明"_qs); }

    scratch_directory here;
    fake_service music;
    fake_service cdn;
    app_under_test app;
};

} // namespace

class music_service_pace_test : public QObject {
    Q_OBJECT

private slots:
    // Six songs against a service that answers 5 requests a second, 406 past that, and takes a
    // client refused more than 12 times in a minute for a robot. Before the first refusal is
    // back, at most 13 requests are out: the lookup, and a media address and lyrics for each
    // song started, the four in hand and two more after the two songs that the 5 answers can
    // end; so at most 8 refusals. The pace then starts, empty, at half of those 13 a second at
    // most, and each refusal of a request sent since halves it: its k-th token comes
    // (2^k - 1) / 6.5 s after the first refusal, so that only 2 come before the service's second
    // is over. Rising by 1 a second per 5 answers, it stays below 5 a second for the rest of
    // the run: 10 refusals at most, no lockout, and every song saved with its lyrics.
    void strict_service_is_not_provoked()
    {
        media_world world([](services &s) {
            // Waits after a refusal that outlast the service's second, as the real ones do.
            s.refusal_waits = {std::chrono::seconds(1), std::chrono::seconds(2),
                               std::chrono::seconds(4), std::chrono::seconds(8)};
            s.pace.slowest = std::chrono::seconds(1);
            s.pace.answers_to_rise = 5;
            s.pace.hold = std::chrono::seconds(2);
        });
        auto &[here, music, cdn, app] = world;
        request_limit limit(5, 12);
        constexpr int songs = 6;
        music.server().Get("/api/playlist/detail", limit.behind(answer(numbered_playlist(songs))));
        music.server().Get("/song/media/outer/url", limit.behind(world.media()));
        music.server().Get("/api/song/lyric", limit.behind(answer(lyric_reply)));

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        for (int id = 1; id <= songs; ++id) {
            const QString name = world.playlist_folder() + u"/song "_qs + QString::number(id);
            QCOMPARE(song_audio(name + u".mp3"_qs),
                     QByteArray::fromStdString(audio_for(std::to_string(id))));
        }
        QVERIFY2(limit.refusals() <= 10, qPrintable(QString::number(limit.refusals())));
        QVERIFY(!limit.locked_out());
        // Lyrics asked for behind the same pace, up to three times a song: all of them in.
        for (int id = 1; id <= songs; ++id)
            QVERIFY2(QFile::exists(world.playlist_folder() + u"/song "_qs + QString::number(id) +
                                   u".lrc"_qs),
                     qPrintable(QString::number(id)));
    }

    // One song whose lyric request always answers 503, among songs whose lyrics come: it is
    // asked three times, with the waits between, while the songs go on; every song is saved,
    // the others' lyrics lie beside them, and the run ends.
    void lyrics_that_always_fail_hold_up_nothing()
    {
        media_world world;
        auto &[here, music, cdn, app] = world;
        constexpr int songs = 12;
        constexpr int bad = 3;
        std::atomic<int> bad_asked{0};
        music.server().Get("/api/playlist/detail", answer(numbered_playlist(songs)));
        music.server().Get("/song/media/outer/url", world.media());
        music.server().Get("/api/song/lyric",
                           [&](const httplib::Request &request, httplib::Response &response) {
                               if (request.get_param_value("id") == std::to_string(bad)) {
                                   ++bad_asked;
                                   response.status = 503;
                                   return;
                               }
                               response.set_content(lyric_reply, "application/json");
                           });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(bad_asked.load(), 3);
        for (int id = 1; id <= songs; ++id) {
            const QString name = world.playlist_folder() + u"/song "_qs + QString::number(id);
            QCOMPARE(song_audio(name + u".mp3"_qs),
                     QByteArray::fromStdString(audio_for(std::to_string(id))));
            QCOMPARE(QFile::exists(name + u".lrc"_qs), id != bad);
        }
    }

    // Lyrics end for the run when the service refuses the client itself (-460, or -462 once it
    // has handed out a cookie), or refuses lyric requests for long without answering one; the
    // songs are saved all the same. A -462 to a client without a cookie ends only that song's.
    // The audio waits until the four first songs' lyrics are answered, so that the later songs
    // start after the answer that ends the lyrics.
    void lyrics_end_for_the_run_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("cookie");
        QTest::addColumn<int>("refused_for_ms");
        QTest::addColumn<bool>("ended");

        QTest::newRow("-460") << 200 << u"-460"_qs << false << 120'000 << true;
        QTest::newRow("-462 with a cookie") << 200 << u"-462"_qs << true << 120'000 << true;
        QTest::newRow("-462 without a cookie") << 200 << u"-462"_qs << false << 120'000 << false;
        QTest::newRow("refused for long") << 429 << QString() << false << 1 << true;
    }

    void lyrics_end_for_the_run()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(bool, cookie);
        QFETCH(int, refused_for_ms);
        QFETCH(bool, ended);

        media_world world([refused_for_ms](services &s) {
            s.lyrics_refused_for = std::chrono::milliseconds(refused_for_ms);
        });
        auto &[here, music, cdn, app] = world;
        constexpr int songs = 8;
        std::atomic<int> answered{0};
        music.server().Get("/api/playlist/detail",
                           [&](const httplib::Request &, httplib::Response &response) {
                               if (cookie)
                                   response.set_header("Set-Cookie", "NMTID=given; Path=/");
                               response.set_content(numbered_playlist(songs), "application/json");
                           });
        music.server().Get("/song/media/outer/url",
                           [&, media = world.media()](const httplib::Request &request,
                                                      httplib::Response &response) {
                               for (int i = 0; i < 500 && answered < 4; ++i)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                               media(request, response);
                           });
        music.server().Get("/api/song/lyric", [&](const httplib::Request &,
                                                  httplib::Response &response) {
            response.status = status;
            if (!code.isEmpty())
                response.set_content("{\"code\":" + code.toStdString() + "}", "application/json");
            ++answered;
        });
        const captured_stderr err;

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(app.status()->toolTip(), QString());
        for (int id = 1; id <= songs; ++id)
            QCOMPARE(song_audio(world.playlist_folder() + u"/song "_qs + QString::number(id) +
                                u".mp3"_qs),
                     QByteArray::fromStdString(audio_for(std::to_string(id))));
        QCOMPARE(err.has(u"no more lyrics are asked for in this run"_qs), ended);
        std::set<std::string> asked;
        for (const auto &request : music.requests())
            if (request.path == "/api/song/lyric")
                asked.insert(request.target.substr(19, request.target.find('&') - 19));
        // The later songs' lyrics are never asked for once the run's have ended.
        QCOMPARE(asked.contains("8"), !ended);
        if (!code.isEmpty())
            QCOMPARE(err.has(u"code "_qs + code), true);
    }

    // The music service asks to wait instead of answering a song's media address, by its code
    // or its status: the song is asked for again after the wait, as a lookup is, and failed
    // alone once it was refused five times.
    void media_address_refused_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("asks");
        QTest::addColumn<QString>("failed");

        QTest::newRow("code 406 twice") << 2 << 200 << 3 << QString();
        QTest::newRow("HTTP 503 three times") << 3 << 503 << 4 << QString();
        QTest::newRow("code 406 every time")
            << 1000 << 200 << 5 << u"晴天.mp3：音乐服务暂时拒绝了请求"_qs;
    }

    void media_address_refused()
    {
        QFETCH(int, refusals);
        QFETCH(int, status);
        QFETCH(int, asks);
        QFETCH(QString, failed);

        media_world world;
        auto &[here, music, cdn, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", "[{\"name\":\"晴天\",\"id\":1}]")));
        std::atomic<int> asked{0};
        music.server().Get(
            "/song/media/outer/url", [&, redirect = world.media()](const httplib::Request &request,
                                                                   httplib::Response &response) {
                if (asked++ >= refusals) {
                    redirect(request, response);
                    return;
                }
                response.status = status;
                response.set_content("{\"code\":406,\"msg\":\"操作频繁\"}", "application/json");
            });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(asked.load(), asks);
        QCOMPARE(app.status()->toolTip(), failed);
        QCOMPARE(app.status()->text(),
                 failed.isEmpty() ? u"下载完成"_qs : u"下载完成，1 首失败"_qs);
        QCOMPARE(listing(world.playlist_folder()).contains(u"晴天.mp3"_qs), failed.isEmpty());
    }

    // A wait for the music service longer than the field lets pass unsaid, here 1 s, is shown
    // with its seconds left, and then the field shows again what it showed: after a lookup
    // asked to wait, what it showed before. A song's lyrics hold no song: it is saved meanwhile,
    // and the run is done once they are in.
    void status_says_why_the_run_waits_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<int>("retry_after");
        QTest::addColumn<QStringList>("shown");

        const QString two = u"音乐服务请求频繁，等待 2 秒"_qs;
        const QString one = u"音乐服务请求频繁，等待 1 秒"_qs;
        QTest::newRow("a lookup") << u"/api/playlist/detail"_qs << 2
                                  << QStringList{two, one, QString()};
        QTest::newRow("a song's lyrics")
            << u"/api/song/lyric"_qs << 2 << QStringList{two, one, u"下载完成"_qs};
        QTest::newRow("a short wait is not shown") << u"/api/song/lyric"_qs << -1 << QStringList();
    }

    void status_says_why_the_run_waits()
    {
        QFETCH(QString, refused);
        QFETCH(int, retry_after);
        QFETCH(QStringList, shown);

        media_world world([](services &s) { s.shown_wait = std::chrono::seconds(1); });
        auto &[here, music, cdn, app] = world;
        std::atomic<bool> asked{false};
        // The first request of that path is asked to wait, the rest answered.
        const auto once_refused = [&](httplib::Server::Handler served) {
            return [&asked, served = std::move(served),
                    retry_after](const httplib::Request &request, httplib::Response &response) {
                if (asked.exchange(true)) {
                    served(request, response);
                    return;
                }
                response.status = 429;
                if (retry_after >= 0)
                    response.set_header("Retry-After", std::to_string(retry_after));
            };
        };
        const auto served_so = [&](const char *path, const httplib::Server::Handler &served) {
            world.music.server().Get(path, refused == QLatin1String(path) ? once_refused(served)
                                                                          : served);
        };
        served_so("/api/playlist/detail",
                  answer(playlist_reply("小明", "[{\"name\":\"晴天\",\"id\":1}]")));
        served_so("/api/song/lyric", answer(lyric_reply));
        music.server().Get("/song/media/outer/url", world.media());
        QStringList texts;
        QObject::connect(app.status(), &QLineEdit::textChanged,
                         [&](const QString &text) { texts << text; });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QVERIFY(asked);
        QCOMPARE(listing(world.playlist_folder()),
                 (QStringList{u"list.m3u8"_qs, u"晴天.lrc"_qs, u"晴天.mp3"_qs}));
        const auto waits = std::count_if(texts.begin(), texts.end(), [](const QString &text) {
            return text.startsWith(u"音乐服务请求频繁"_qs);
        });
        QCOMPARE(waits, shown.isEmpty() ? 0 : shown.size() - 1);
        if (!shown.isEmpty()) {
            const qsizetype at = texts.indexOf(shown.front());
            QVERIFY2(at >= 0, qPrintable(texts.join(u'|')));
            QCOMPARE(texts.mid(at, shown.size()), shown);
        }
    }
};

// NOLINTEND(modernize-raw-string-literal)

QTEST_MAIN(music_service_pace_test)
#include "music_service_pace_test.moc"
