// A listener's library by the link of their page, end to end through the window: their
// playlists, made and collected, page after page, the liked songs first, each a playlist's run
// into its creator's folder; one that cannot be had failing alone; the button naming the
// playlist that runs; the end counting what failed.

#include "support/app_under_test.h"
#include "support/bound_port.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/radio_replies.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <map>
#include <string>

namespace {

// Listed as the service might list them: the liked songs second, the collected one last.
const std::vector<fake_listed_playlist> library{
    {102, "夜曲集", "小明", false, 0, 2},
    {101, "小明喜欢的音乐", "小明", false, 5, 2},
    {103, "私密", "小明", false, 0, 1},
    {104, "华语经典", "阿杰", true, 0, 2},
};

// The playlists' tracks; song 2 is in two of 小明's.
const std::map<std::string, std::string> playlists{
    {"101", named_playlist_reply("小明喜欢的音乐", "小明",
                                 R"([{"name":"晴天","id":1},{"name":"稻香","id":2}])")},
    {"102",
     named_playlist_reply("夜曲集", "小明", R"([{"name":"稻香","id":2},{"name":"夜曲","id":3}])")},
    {"104", named_playlist_reply("华语经典", "阿杰",
                                 R"([{"name":"七里香","id":4},{"name":"枫","id":5}])")},
};

// The ids of the playlists looked up, in order.
QStringList playlists_looked_up(const fake_service &music)
{
    QStringList ids;
    for (const auto &request : music.requests())
        if (request.path == "/api/playlist/detail")
            ids << QString::fromStdString(request.target).section(u'=', 1);
    return ids;
}

QStringList library_pages(const fake_service &music)
{
    QStringList pages;
    for (const auto &request : music.requests())
        if (request.path == "/api/user/playlist")
            pages << QString::fromStdString(request.target);
    return pages;
}

} // namespace

class library_test : public QObject {
    Q_OBJECT

private slots:
    // Playlist 103 cannot be had, each way the service may say so; song 5's audio is missing in
    // the last row.
    void one_playlist_fails_alone_data()
    {
        QTest::addColumn<QByteArray>("private_reply");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("song_fails");
        QTest::addColumn<QString>("status");
        // The empty playlist's list, as empty as the playlist.
        QTest::addColumn<QStringList>("left_behind");
        QTest::newRow("code 404") << QByteArray(R"({"code":404,"msg":"no such playlist"})")
                                  << u"无法获取歌单（不存在或未公开）"_qs << false
                                  << u"下载完成，1 个歌单失败"_qs << QStringList{};
        QTest::newRow("no tracks")
            << QByteArray::fromStdString(named_playlist_reply("私密", "小明", "[]"))
            << u"歌单中没有歌曲"_qs << false << u"下载完成，1 个歌单失败"_qs
            << QStringList{u"私密.m3u8"_qs};
        QTest::newRow("a reply without its playlist, and a song failing")
            << QByteArray(R"({"code":200})") << u"无法获取歌单（不存在或未公开）"_qs << true
            << u"下载完成，1 个歌单失败，1 首失败"_qs << QStringList{};
    }
    void one_playlist_fails_alone()
    {
        QFETCH(QByteArray, private_reply);
        QFETCH(QString, reason);
        QFETCH(bool, song_fails);
        QFETCH(QString, status);
        QFETCH(QStringList, left_behind);
        test_world world;
        auto &[here, music, resolver, app] = world;
        // Three a page: the library is two pages.
        serve_library(music.server(), 42, library, 3);
        music.server().Get("/api/playlist/detail", [private_reply](const httplib::Request &request,
                                                                   httplib::Response &response) {
            const auto found = playlists.find(request.get_param_value("id"));
            response.set_content(found != playlists.end() ? found->second
                                                          : private_reply.toStdString(),
                                 "application/json;charset=UTF-8");
        });
        resolver.server().Get("/API/wyy/api.php", [song_fails](const httplib::Request &request,
                                                               httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            if (song_fails && id == "5")
                response.status = 404;
            else
                response.set_content(audio_for(id), "audio/mpeg");
        });
        QStringList labels;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { labels << world.app.button()->text(); });
        sampler.start(0);

        app.start_with(app.playlist_entry(), u"https://music.163.com/#/user/home?id=42"_qs);
        sampler.stop();

        QCOMPARE(app.status()->text(), status);
        QCOMPARE(library_pages(music),
                 (QStringList{u"/api/user/playlist?uid=42&limit=1000&offset=0"_qs,
                              u"/api/user/playlist?uid=42&limit=1000&offset=3"_qs}));
        // The liked songs first, then the others in the service's order, the failed one too.
        QCOMPARE(playlists_looked_up(music),
                 (QStringList{u"101"_qs, u"102"_qs, u"103"_qs, u"104"_qs}));
        // One client for the whole library: its playlists' songs go over the connections the
        // first opened, at most one for each song at once.
        QVERIFY2(resolver.connections() <= 4, qPrintable(QString::number(resolver.connections())));
        // Song 2, in two of 小明's playlists, asked for once.
        QCOMPARE(resolver_id_list(resolver),
                 (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}));
        const QDir saved(here.save_folder());
        QStringList made{u"夜曲.mp3"_qs, u"夜曲集.m3u8"_qs, u"小明喜欢的音乐.m3u8"_qs,
                         u"晴天.mp3"_qs, u"稻香.mp3"_qs};
        made << left_behind;
        made.sort();
        QCOMPARE(listing(saved.filePath(u"小明"_qs)), made);
        QCOMPARE(read_file(saved.filePath(u"小明/夜曲集.m3u8"_qs)),
                 QByteArray("#EXTM3U\n#PLAYLIST:夜曲集\n#MELVORAN:playlist=102\n"
                            "#EXTINF:-1,稻香\n稻香.mp3\n#EXTINF:-1,夜曲\n夜曲.mp3\n"));
        QStringList collected{u"七里香.mp3"_qs, u"华语经典.m3u8"_qs, u"枫.mp3"_qs};
        if (song_fails)
            collected.removeOne(u"枫.mp3"_qs);
        QCOMPARE(listing(saved.filePath(u"阿杰"_qs)), collected);
        QCOMPARE(listing(here.save_folder()), (QStringList{u"小明"_qs, u"阿杰"_qs}));
        const QStringList tip = app.status()->toolTip().split(u'\n');
        QVERIFY2(tip.contains(u"歌单 私密："_qs + reason), qPrintable(tip.join(u" | "_qs)));

        // The button names each playlist as it runs, in turn, with the count of its songs.
        const QRegularExpression label(u"^([1-4])/4 个歌单 ?((\\d+)/(\\d+))?$"_qs);
        QStringList turns;
        for (const QString &text : labels) {
            if (text == u"开始"_qs)
                continue;
            const QRegularExpressionMatch match = label.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(text));
            const QString k = match.captured(1);
            if (turns.isEmpty() || turns.last() != k)
                turns << k;
            if (match.hasCaptured(4))
                QCOMPARE(match.captured(4), u"2"_qs);
        }
        QCOMPARE(turns, (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}));
        QCOMPARE(app.button()->text(), u"开始"_qs);
    }

    // A fault the next playlist would meet as well stops the library where it is: no playlist
    // after it is asked for, least of all of a service that refuses.
    void a_fault_every_run_meets_stops_the_library_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("looked_up");
        // Asked once, and four times more after the waits.
        QTest::newRow("the service refusing the second playlist")
            << true << u"下载中断：音乐服务暂时拒绝了请求，请稍后再试"_qs
            << QStringList{u"101"_qs, u"102"_qs, u"102"_qs, u"102"_qs, u"102"_qs, u"102"_qs};
        QTest::newRow("no audio service")
            << false << u"下载中断：无法连接音频服务"_qs << QStringList{u"101"_qs};
    }
    void a_fault_every_run_meets_stops_the_library()
    {
        QFETCH(bool, refused);
        QFETCH(QString, status);
        QFETCH(QStringList, looked_up);
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        const bound_port gone;
        services endpoints = test_services(music, resolver);
        if (!refused)
            endpoints.resolver.port = gone.port();
        app_under_test app(endpoints);
        serve_library(music.server(), 42, library, 3);
        music.server().Get("/api/playlist/detail", [](const httplib::Request &request,
                                                      httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            const auto found = playlists.find(id);
            response.set_content(id == "102" ? std::string(R"({"code":406,"msg":"操作频繁"})")
                                 : found != playlists.end() ? found->second
                                                            : std::string(R"({"code":404})"),
                                 "application/json;charset=UTF-8");
        });
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"https://music.163.com/#/user/home?id=42"_qs);

        QCOMPARE(app.status()->text(), status);
        QCOMPARE(playlists_looked_up(music), looked_up);
        QCOMPARE(library_pages(music).size(), 2);
        QCOMPARE(app.button()->text(), u"开始"_qs);
    }
};

QTEST_MAIN(library_test)
#include "library_test.moc"
