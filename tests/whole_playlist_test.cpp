// The real music service's ways: a first reply that stops at 1,000 tracks, and refusals that ask
// the client to wait.

#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/song_tag_reading.h"
#include "support/test_world.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

// moc stops reading a file at raw string literals such as the JSON pieces below, and then finds
// no test class, so they stay escaped.
// NOLINTBEGIN(modernize-raw-string-literal)

namespace {

// "track 0001" for the first of many.
std::string track_name(int id)
{
    return QStringLiteral("track %1").arg(id, 4, 10, QChar(u'0')).toStdString();
}

// The ids named in one song-detail request, as sent.
std::vector<std::string> ids_asked(const httplib::Request &request)
{
    // The parameter is a bracketed list such as "[12,7]". Taking off the first and last character
    // leaves "12,7", which is then cut at its commas.
    std::string list = request.get_param_value("ids");
    std::vector<std::string> ids;
    if (list.size() < 2)
        return ids;
    list = list.substr(1, list.size() - 2);
    // The bound is <= so that the text after the last comma is taken too. For "12,7", at goes 0,
    // 3, 5 and the loop ends after two ids. An empty list "[]" passes once and yields one empty
    // id.
    for (std::size_t at = 0; at <= list.size();) {
        // find returns npos when no comma is left; min turns that into the end of the list, which
        // keeps at = comma + 1 from wrapping round to 0.
        const std::size_t comma = std::min(list.find(',', at), list.size());
        ids.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return ids;
}

} // namespace

// Each test sets its replies on the fake music service and resolver before it starts the program,
// then compares the requests those servers saw with the files, status text or song list that
// resulted. Handlers run on server threads, apart from the test's own code.
class whole_playlist_test : public QObject {
    Q_OBJECT

private slots:
    // 1,205 tracks, in an order unlike their ids; the first reply carries 1,000 of them, and the
    // service names all but two of the rest.
    void playlist_beyond_the_first_reply_is_saved_whole()
    {
        constexpr int count = 1205;
        // Runs from 1205 down to 1. The first reply thus holds 1205 to 206, and 205 to 1 are left
        // for song-detail requests; both unnamed ids lie in that second range.
        std::vector<int> order;
        for (int i = count; i >= 1; --i)
            order.push_back(i);
        const std::set<int> unnamed{3, 100}; // beyond the first reply

        test_world world;
        auto &[here, music, resolver, app] = world;
        std::string tracks = "[";
        for (int i = 0; i < 1000; ++i)
            tracks += std::string(i ? "," : "") + "{\"name\":\"" + track_name(order[i]) +
                      "\",\"id\":" + std::to_string(order[i]) + "}";
        std::string first = playlist_reply("小明", tracks + "]");
        // Puts the true total beside the 1,000 tracks, so the reply itself shows that it is short.
        // The key "tracks" must occur in the built reply: without it find gives npos and insert
        // throws.
        first.insert(first.find("\"tracks\""), "\"trackCount\":" + std::to_string(count) + ",");
        music.server().Get("/api/playlist/detail", answer(first));
        // This second reply has ids alone, for all 1,205 tracks and in playlist order; names
        // beyond the first 1,000 have to come from song-detail requests.
        std::string ids = "{\"code\":200,\"playlist\":{\"trackIds\":[";
        for (int i = 0; i < count; ++i)
            ids += std::string(i ? "," : "") + "{\"id\":" + std::to_string(order[i]) + ",\"v\":1}";
        music.server().Get("/api/v6/playlist/detail", answer(ids + "]}}"));
        std::mutex lock;
        std::vector<std::size_t> batch_sizes;
        music.server().Get("/api/song/detail/", [&](const httplib::Request &request,
                                                    httplib::Response &response) {
            std::vector<std::string> asked = ids_asked(request);
            {
                // The handler may be called from several server threads, and push_back on a shared
                // vector needs them to take turns.
                const std::lock_guard guard(lock);
                batch_sizes.push_back(asked.size());
            }
            // In an order of the service's own.
            std::reverse(asked.begin(), asked.end());
            // With the songs reversed, a client that matched them to its request by position would
            // give tracks wrong names; the ids in the reply have to be used.
            std::string songs = "{\"code\":200,\"songs\":[";
            bool any = false;
            for (const std::string &id : asked) {
                if (unnamed.contains(std::stoi(id)))
                    continue;
                // The "/" cannot be part of a file name. The checks below expect "track 0005.mp3"
                // on disk, with the full "track 0005/Live" kept in the title tag.
                songs += std::string(any ? "," : "") + "{\"name\":\"" + track_name(std::stoi(id));
                songs += "/Live\",\"id\":" + id + ",\"ar\":[{\"name\":\"歌手 ";
                songs += id + "\"}]}";
                any = true;
            }
            response.set_content(songs + "]}", "application/json");
        });
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);

        // 1,203 ids: a track without a name must not be requested from the resolver at all.
        std::vector<std::string> expected;
        for (const int id : order)
            if (!unnamed.contains(id))
                expected.push_back(std::to_string(id));
        QCOMPARE(resolver_ids(resolver), in_id_order(expected));
        // A single batch of 1205 - 1000 = 205 ids shows that tracks already named by the first
        // reply are not asked for again.
        QCOMPARE(batch_sizes, (std::vector<std::size_t>{205}));
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QCOMPARE(listing(folder).size(), count - 2 + 1); // the songs saved, and the list
        QCOMPARE(song_audio(folder + u"/track 1101.mp3"_qs),
                 QByteArray::fromStdString(audio_for("1101")));
        QCOMPARE(app.status()->text(), u"下载完成，2 首失败"_qs);
        // Failures are listed in playlist order, which is descending here, so 100 stands before 3.
        QCOMPARE(app.status()->toolTip(),
                 u"歌曲 100：音乐服务没有给出歌名\n歌曲 3：音乐服务没有给出歌名"_qs);
        // A track of the first reply and one named by a song-detail reply, each with its tag.
        QCOMPARE(listed(tag_of(folder + u"/track 1101.mp3"_qs).texts),
                 QStringList{u"TIT2=track 1101"_qs});
        // Only the song-detail reply gave an artist, so this file has a TPE1 frame and the one
        // from the first reply has none.
        QCOMPARE(listed(tag_of(folder + u"/track 0005.mp3"_qs).texts),
                 (QStringList{u"TIT2=track 0005/Live"_qs, u"TPE1=歌手 5"_qs}));
    }

    // No request names more than 500 ids, whatever the count claims.
    void song_details_are_asked_in_batches()
    {
        test_world world(false);
        auto &[here, music, resolver, app] = world;
        // Claims 100,000,000 tracks and names none. The requests must follow the 1,205 ids of the
        // next reply, not this number.
        music.server().Get("/api/playlist/detail",
                           answer("{\"code\":200,\"result\":{\"creator\":{\"nickname\":\"小明\"},"
                                  "\"trackCount\":100000000,\"tracks\":[]}}"));
        std::string ids = "{\"playlist\":{\"trackIds\":[";
        for (int i = 1; i <= 1205; ++i)
            ids += std::string(i > 1 ? "," : "") + "{\"id\":" + std::to_string(i) + "}";
        music.server().Get("/api/v6/playlist/detail", answer(ids + "]}}"));
        std::vector<std::size_t> batch_sizes;
        music.server().Get("/api/song/detail/",
                           [&](const httplib::Request &request, httplib::Response &response) {
                               batch_sizes.push_back(ids_asked(request).size());
                               response.set_content("{\"songs\":[]}", "application/json");
                           });

        // Calls the lookup directly instead of through the window, since nothing is to be
        // downloaded.
        app.program->get_playlist("77");

        // 500 + 500 + 205 = 1205: two full batches, then the remainder.
        QCOMPARE(batch_sizes, (std::vector<std::size_t>{500, 500, 205}));
        QVERIFY(app.program->song_list.empty());
    }

    // A playlist completed by many song-detail batches, each answered at once: the window's
    // events are handled during every request, however short, not only after those that last.
    void window_lives_through_quick_lookups()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer("{\"code\":200,\"result\":{\"creator\":{\"nickname\":\"小明\"},"
                                  "\"trackCount\":5000,\"tracks\":[]}}"));
        std::string ids = "{\"playlist\":{\"trackIds\":[";
        for (int i = 1; i <= 5000; ++i)
            ids += std::string(i > 1 ? "," : "") + "{\"id\":" + std::to_string(i) + "}";
        music.server().Get("/api/v6/playlist/detail", answer(ids + "]}}"));
        music.server().Get("/api/song/detail/", answer("{\"songs\":[]}"));
        int pumps = 0;
        QTimer counter;
        // A timer of 0 ms fires whenever the event loop gets to run, so pumps counts how often the
        // window had its turn.
        QObject::connect(&counter, &QTimer::timeout, [&] { ++pumps; });
        counter.start(0);

        app.start_with(app.playlist_entry(), u"77"_qs);
        counter.stop();

        // No song-detail reply names a song, so all 5,000 tracks end as failures and no audio is
        // needed.
        QCOMPARE(app.status()->text(), u"下载完成，5000 首失败"_qs);
        const std::size_t requests = music.requests().size();
        // One playlist request, one for the ids and 5000 / 500 = 10 batches. The exact number
        // matters because the next check uses it as its lower bound.
        QCOMPARE(requests, std::size_t{12});
        QVERIFY2(pumps >= static_cast<int>(requests), qPrintable(QString::number(pumps)));
    }

    // Asked to wait, the run waits and asks again; a server error is asked again twice; refused
    // for good, it says so.
    void refusals_data()
    {
        // refusals is how many requests are refused before one is served, and asks the total the
        // service must see, the first included. http_status and refusal make up the refusing
        // reply; status is the text the window ends with.
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("http_status");
        QTest::addColumn<QByteArray>("refusal");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("asks");
        // Sent with HTTP 200, so only the code in the body shows that it is a refusal.
        const QByteArray busy = "{\"code\":406,\"msg\":\"操作频繁，请稍候再试\"}";
        const QString wait = u"下载中断：音乐服务暂时拒绝了请求，请稍后再试"_qs;
        const QByteArray gateway = "<html>502 Bad Gateway</html>";
        // Two refusals and the served request make 3 asks. Rows with 1000 refusals never reach a
        // served reply, as the client gives up long before.
        QTest::newRow("406 twice, then served") << 2 << 200 << busy << u"下载完成"_qs << 3;
        QTest::newRow("405 with HTTP 405, then served")
            << 1 << 405 << QByteArray("{\"code\":405}") << u"下载完成"_qs << 2;
        QTest::newRow("HTTP 429, then served")
            << 3 << 429 << QByteArray("<html>slow down</html>") << u"下载完成"_qs << 4;
        // Once, and four times more.
        QTest::newRow("406 every time") << 1000 << 200 << busy << wait << 5;
        // 503 belongs with the requests to wait, which allow 5 asks, and not with 500, 502 and
        // 504, which allow 3.
        QTest::newRow("HTTP 503 every time") << 1000 << 503 << QByteArray("busy") << wait << 5;
        // A code of its own is not asked again.
        QTest::newRow("taken for a robot")
            << 1000 << 200 << QByteArray("{\"code\":-462,\"msg\":\"x\"}")
            << u"下载中断：音乐服务拒绝了请求（-462）"_qs << 1;
        QTest::newRow("HTTP 502, then served") << 1 << 502 << gateway << u"下载完成"_qs << 2;
        QTest::newRow("HTTP 502 every time")
            << 1000 << 502 << gateway << u"下载中断：音乐服务暂时不可用（502）"_qs << 3;
        QTest::newRow("HTTP 500 every time")
            << 1000 << 500 << QByteArray() << u"下载中断：音乐服务暂时不可用（500）"_qs << 3;
        // The last ask allowed, the third, must still count when it succeeds.
        QTest::newRow("HTTP 504 twice, then served") << 2 << 504 << gateway << u"下载完成"_qs << 3;
    }

    // Runs once for each row above. The names fetched here must match the column names, since Qt
    // Test looks them up by text.
    void refusals()
    {
        QFETCH(int, refusals);
        QFETCH(int, http_status);
        QFETCH(QByteArray, refusal);
        QFETCH(QString, status);
        QFETCH(int, asks);

        test_world world;
        auto &[here, music, resolver, app] = world;
        std::atomic<int> asked{0};
        music.server().Get(
            "/api/song/detail/", [&](const httplib::Request &, httplib::Response &response) {
                // asked++ compares the old value: with 2 refusals, requests 0 and 1 are refused
                // and request 2 is served. The same counter then holds the total that is compared
                // with asks.
                if (asked++ < refusals) {
                    response.status = http_status;
                    response.set_content(refusal.toStdString(), "application/json");
                } else {
                    response.set_content("{\"code\":200,\"songs\":[{\"name\":\"晴天\"}]}",
                                         "application/json");
                }
            });
        serve_audio(resolver);

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(app.status()->text(), status);
        // Derived from the expected text, so a run that ends in a refusal must also leave the save
        // folder empty.
        const bool served = status == u"下载完成"_qs;
        QCOMPARE(listing(here.save_folder()), served ? QStringList{u"晴天.mp3"_qs} : QStringList());
        QCOMPARE(asked.load(), asks);
        // The button has to read as it did before the run after a failure as well, so that the
        // user can start again.
        QCOMPARE(app.button()->text(), u"开始"_qs);
    }

    // A connection reset before the reply may be gone a moment later.
    void transient_fault_is_tried_again()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/song/detail/", answer("{\"songs\":[{\"name\":\"晴天\"}]}"));
        std::atomic<int> asked{0};
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &request, httplib::Response &response) {
                // The fault is played as an HTTP 502 from the resolver, on the first request
                // alone.
                if (asked++ == 0) {
                    response.status = 502;
                    response.set_content("bad gateway", "text/plain");
                    return;
                }
                // The audio is made from the requested id, so the content check below also shows
                // that the second request asked for the same song.
                response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
            });

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(asked.load(), 2);
        QCOMPARE(song_audio(here.save_folder() + u"/晴天.mp3"_qs),
                 QByteArray::fromStdString(audio_for("5")));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
    }
};

// NOLINTEND(modernize-raw-string-literal)

QTEST_MAIN(whole_playlist_test)
#include "whole_playlist_test.moc"
