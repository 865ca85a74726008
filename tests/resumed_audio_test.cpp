// A song's audio cut off on its way goes on from where it stopped, or starts over whole.

#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/mpeg_frames.h"
#include "support/ranged_audio.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(ranged_answer::to_range)

namespace {

using to_range = ranged_answer::to_range;

std::shared_ptr<const std::string> frames_of(const mpeg_frame_kind &kind, std::size_t count)
{
    return std::make_shared<const std::string>(mpeg_frames(kind, count));
}

// The song's details, its length that of the frames given.
std::string song_detail(std::size_t frames_of_128k)
{
    return R"({"songs":[{"name":"晴天","dt":)" +
           std::to_string(frames_of_128k * 1152 * 1000 / 44100) + "}]}";
}

// What the CDN was asked for: the Range and If-Range of each request, in order.
QStringList ranges_asked(const fake_service &host)
{
    QStringList asked;
    for (const fake_service::seen &request : host.requests()) {
        if (request.path == "/cdn/song.mp3")
            asked << QString::fromStdString(request.range + " " + request.if_range).trimmed();
    }
    return asked;
}

// The resolver redirects the media address to a signed address of its CDN, where the plan
// answers.
void serve_by_cdn(fake_service &resolver, std::function<ranged_answer(std::size_t n)> plan)
{
    resolver.server().Get("/API/wyy/api.php",
                          [](const httplib::Request &, httplib::Response &response) {
                              response.set_redirect("/cdn/song.mp3?sign=abc", 302);
                          });
    resolver.server().Get("/cdn/song.mp3", ranged_audio(std::move(plan)));
}

} // namespace

class resumed_audio_test : public QObject {
    Q_OBJECT

private slots:
    // Cut at half, then answered as the row says. Only the rest of the same body goes on from
    // where it stopped; anything else starts the song over, whole and not doubled.
    void cut_song_goes_on_or_starts_over_data()
    {
        QTest::addColumn<to_range>("second");
        QTest::addColumn<QString>("second_etag");
        QTest::addColumn<bool>("changed");   // the body is another one from the second answer on
        QTest::addColumn<int>("media_asks"); // of the media address
        QTest::addColumn<QStringList>("asked");

        const QString rest = u"bytes=417500- \"v1\""_qs;
        QTest::newRow("the rest, by a 206")
            << to_range::honoured << u"\"v1\""_qs << false << 1 << QStringList{u""_qs, rest};
        QTest::newRow("range ignored, the whole body again")
            << to_range::ignored << u"\"v1\""_qs << false << 1 << QStringList{u""_qs, rest};
        QTest::newRow("the body changed, its rest sent all the same")
            << to_range::honoured << u"\"v2\""_qs << true << 2 << QStringList{u""_qs, rest, u""_qs};
        QTest::newRow("range not satisfiable") << to_range::unsatisfiable << u"\"v1\""_qs << false
                                               << 2 << QStringList{u""_qs, rest, u""_qs};
    }
    void cut_song_goes_on_or_starts_over()
    {
        QFETCH(to_range, second);
        QFETCH(QString, second_etag);
        QFETCH(bool, changed);
        QFETCH(int, media_asks);
        QFETCH(QStringList, asked);
        test_world world;
        auto &[here, music, resolver, app] = world;
        constexpr std::size_t frames = 2000; // 835,000 bytes
        const auto first = frames_of(mp3_128k_44k, frames);
        // Another encoding, longer, none of its bytes where the first body's are.
        const auto other = frames_of(mp3_32k_48k, 10'000);
        music.server().Get("/api/song/detail/", answer(song_detail(frames)));
        serve_by_cdn(resolver, [&](std::size_t n) {
            if (n == 0)
                return ranged_answer{first, "\"v1\"", to_range::honoured, first->size() / 2};
            if (n == 1)
                return ranged_answer{changed ? other : first, second_etag.toStdString(), second};
            return ranged_answer{changed ? other : first, second_etag.toStdString()};
        });

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(song_audio(here.save_folder() + u"/晴天.mp3"_qs),
                 QByteArray::fromStdString(changed ? *other : *first));
        QCOMPARE(ranges_asked(resolver), asked);
        const auto requests = resolver.requests();
        QCOMPARE(std::count_if(requests.begin(), requests.end(),
                               [](const auto &r) { return r.path == "/API/wyy/api.php"; }),
                 media_asks);
        QCOMPARE(listing(here.save_folder()), QStringList{u"晴天.mp3"_qs});
    }

    // A line that drops every few MiB brings a long program home, each try going on where the
    // last stopped; one that brings little each time still ends after three tries, leaving
    // nothing on disk.
    void line_that_keeps_dropping_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("cut_every");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("tries");

        QTest::newRow("60 MiB, dropped every 5 MiB") << 150'700 << (5 << 20) << true << 13;
        QTest::newRow("1 MiB, dropped every 100 KiB") << 2'500 << (100 << 10) << false << 3;
    }
    void line_that_keeps_dropping()
    {
        QFETCH(int, frames);
        QFETCH(int, cut_every);
        QFETCH(bool, saved);
        QFETCH(int, tries);
        test_world world;
        auto &[here, music, resolver, app] = world;
        const auto body = frames_of(mp3_128k_44k, static_cast<std::size_t>(frames));
        music.server().Get("/api/song/detail/", answer(song_detail(frames)));
        serve_by_cdn(resolver, [&](std::size_t) {
            return ranged_answer{body, "\"v1\"", to_range::honoured,
                                 static_cast<std::size_t>(cut_every)};
        });

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(ranges_asked(resolver).size(), tries);
        // Each try asked for the rest from where the last one stopped.
        const QStringList asked = ranges_asked(resolver);
        for (int at = 1; at < tries; ++at)
            QCOMPARE(asked[at], u"bytes=%1- \"v1\""_qs.arg(static_cast<qint64>(at) * cut_every));
        if (saved) {
            QCOMPARE(app.status()->text(), u"下载完成"_qs);
            QCOMPARE(song_audio(here.save_folder() + u"/晴天.mp3"_qs),
                     QByteArray::fromStdString(*body));
            QCOMPARE(listing(here.save_folder()), QStringList{u"晴天.mp3"_qs});
        } else {
            QCOMPARE(app.status()->text(), u"下载中断：传输中断"_qs);
            QCOMPARE(listing(here.save_folder()), QStringList());
        }
    }
};

QTEST_MAIN(resumed_audio_test)
#include "resumed_audio_test.moc"
