// The music service's cookies, kept for one run as a browser keeps them: sent back to the host
// that set them, never to another, never written or logged, and gone with the run.
#include "support/app_under_test.h"
#include "support/captured_stderr.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include <atomic>
#include <string>

namespace {

// What every cookie the fakes hand out begins with, so that any copy of one can be looked for.
const std::string cookie_mark = "melvoran-test-cookie-";

const std::string lyric_reply = R"({"code":200,"lrc":{"lyric":"[00:01.00]故事的小黄花\n"}})";

// As the service hands out its cookie: on a reply to a request that carried none, a new one.
class cookie_giver {
public:
    // The handler's reply, with the cookie when the request had none.
    httplib::Server::Handler with_cookie(httplib::Server::Handler handler)
    {
        return [this, handler = std::move(handler)](const httplib::Request &request,
                                                    httplib::Response &response) {
            handler(request, response);
            if (request.get_header_value("Cookie").empty())
                response.set_header("Set-Cookie", "NMTID=" + cookie(++handed_out) + "; Path=/");
        };
    }
    static std::string cookie(int n) { return cookie_mark + std::to_string(n); }
    int handed() const { return handed_out; }

private:
    std::atomic<int> handed_out{0};
};

// The Cookie header a request carries back the nth cookie with.
std::string carrying(int n)
{
    return "NMTID=" + cookie_giver::cookie(n);
}

// The paths of the music service's requests from `from` to `to`, sorted.
QStringList paths_of(const std::vector<fake_service::seen> &seen, std::size_t from, std::size_t to)
{
    QStringList paths;
    for (std::size_t at = from; at < to; ++at)
        paths << QString::fromStdString(seen[at].path);
    paths.sort();
    return paths;
}

// Every file below the folder whose bytes hold the text.
QStringList files_holding(const QString &top, const std::string &text)
{
    QStringList found;
    QDirIterator it(top, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (read_file(path).contains(QByteArray::fromStdString(text)))
            found << path;
    }
    return found;
}

} // namespace

class cookies_test : public QObject {
    Q_OBJECT

private slots:
    // Without a resolver the audio comes through the music service's media address, so every
    // kind of request of a run goes to the host that sets the cookie; its CDN, reached by
    // another name, is not that host.
    void a_run_sends_back_the_cookies_it_was_given()
    {
        scratch_directory here;
        fake_service music;
        fake_service cdn;
        cookie_giver giver;
        music.server().Get("/api/playlist/detail",
                           giver.with_cookie(answer(playlist_reply(
                               "小明", R"([{"name":"晴天","id":1},{"name":"稻香","id":2}])"))));
        music.server().Get(
            "/api/song/detail/",
            giver.with_cookie([](const httplib::Request &request, httplib::Response &response) {
                response.set_content(R"({"songs":[{"name":"单曲)" + request.get_param_value("id") +
                                         R"("}]})",
                                     "application/json");
            }));
        music.server().Get("/api/song/lyric", giver.with_cookie(answer(lyric_reply)));
        const std::string cdn_origin = "https://localhost:" + std::to_string(cdn.endpoint().port);
        music.server().Get(
            "/song/media/outer/url",
            giver.with_cookie([&](const httplib::Request &request, httplib::Response &response) {
                response.set_redirect(cdn_origin + "/audio/" + request.get_param_value("id"), 302);
            }));
        cdn.server().Get(R"(/audio/(\d+)\.mp3)", [](const httplib::Request &request,
                                                    httplib::Response &response) {
            response.set_content(audio_for(request.matches[1].str()), "audio/mpeg");
        });
        const services endpoints = test_services(music);

        const captured_stderr err;
        std::size_t first_run_ended = 0;
        std::size_t second_run_ended = 0;
        {
            const app_under_test app(endpoints);
            app.start_with(app.playlist_entry(), u"77"_qs);
            QCOMPARE(app.status()->text(), u"下载完成"_qs);
            first_run_ended = music.requests().size();
            // A new run of the same program.
            app.start_with(app.song_entry(), u"9"_qs);
            QCOMPARE(app.status()->text(), u"下载完成"_qs);
            second_run_ended = music.requests().size();
        }
        // A new program.
        const app_under_test app(endpoints);
        app.start_with(app.song_entry(), u"8"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);

        const QDir folder(QDir(here.save_folder()).filePath(u"小明"_qs));
        QCOMPARE(song_audio(folder.filePath(u"稻香.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("2")));
        QCOMPARE(song_audio(QDir(here.save_folder()).filePath(u"单曲8.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("8")));

        // Each run begins without a cookie, is given one by its first reply and sends that one
        // back on every later request, its lookups, lyrics and media addresses alike.
        const auto seen = music.requests();
        const std::vector<std::size_t> run_starts{0, first_run_ended, second_run_ended,
                                                  seen.size()};
        QCOMPARE(
            paths_of(seen, run_starts[0], run_starts[1]),
            (QStringList{u"/api/playlist/detail"_qs, u"/api/song/lyric"_qs, u"/api/song/lyric"_qs,
                         u"/song/media/outer/url"_qs, u"/song/media/outer/url"_qs}));
        for (std::size_t run = 1; run <= 2; ++run)
            QCOMPARE(paths_of(seen, run_starts[run], run_starts[run + 1]),
                     (QStringList{u"/api/song/detail/"_qs, u"/api/song/lyric"_qs,
                                  u"/song/media/outer/url"_qs}));
        QCOMPARE(giver.handed(), 3);
        for (std::size_t run = 0; run < 3; ++run) {
            QCOMPARE(seen[run_starts[run]].cookie, std::string());
            for (std::size_t at = run_starts[run] + 1; at < run_starts[run + 1]; ++at)
                QCOMPARE(seen[at].cookie, carrying(static_cast<int>(run) + 1));
        }
        QCOMPARE(cdn.requests().size(), std::size_t{4});
        for (const auto &request : cdn.requests())
            QCOMPARE(request.cookie, std::string());

        // Held in memory only: no file of the working directory, the save folder in it, holds
        // one, and nothing on stderr shows one.
        QCOMPARE(files_holding(here.path(), cookie_mark), QStringList());
        QVERIFY(err.str().find(cookie_mark) == std::string::npos);
    }

    // The service takes a client without its cookie for a robot (-462), and hands the cookie out
    // with that very answer: the lookup is asked again once, with the cookie.
    void a_refusal_for_want_of_a_cookie_data()
    {
        QTest::addColumn<QByteArrayList>("replies"); // in turn, the last for any further
        QTest::addColumn<bool>("gives_cookie");      // with its first reply
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("asked");

        const QByteArray refused = R"({"code":-462,"msg":"x"})";
        const QByteArray song = R"({"songs":[{"name":"晴天"}]})";
        QTest::newRow("asked again with the cookie, answered")
            << QByteArrayList{refused, song} << true << u"下载完成"_qs << 2;
        QTest::newRow("refused again with the cookie")
            << QByteArrayList{refused} << true << u"下载中断：音乐服务拒绝了请求（-462）"_qs << 2;
        QTest::newRow("refused, no cookie given")
            << QByteArrayList{refused, song} << false << u"下载中断：音乐服务拒绝了请求（-462）"_qs
            << 1;
    }

    void a_refusal_for_want_of_a_cookie()
    {
        QFETCH(QByteArrayList, replies);
        QFETCH(bool, gives_cookie);
        QFETCH(QString, status);
        QFETCH(int, asked);

        test_world world;
        auto &[here, music, resolver, app] = world;
        std::atomic<int> answered{0};
        music.server().Get("/api/song/detail/", [&](const httplib::Request &,
                                                    httplib::Response &response) {
            const int at = answered++;
            if (at == 0 && gives_cookie)
                response.set_header("Set-Cookie", "NMTID=" + cookie_giver::cookie(1) + "; Path=/");
            const QByteArray &reply = replies.at(std::min<qsizetype>(at, replies.size() - 1));
            response.set_content(reply.toStdString(), "application/json");
        });
        music.server().Get("/api/song/lyric", answer(lyric_reply));
        serve_audio(resolver);

        app.start_with(app.song_entry(), u"186016"_qs);

        QCOMPARE(app.status()->text(), status);
        const auto seen = lookups(music);
        QCOMPARE(seen.size(), static_cast<std::size_t>(asked));
        if (asked > 1)
            QCOMPARE(seen[1].cookie, carrying(1));
        const bool saved = status == u"下载完成"_qs;
        QCOMPARE(QFileInfo::exists(QDir(here.save_folder()).filePath(u"晴天.mp3"_qs)), saved);
    }
};

QTEST_MAIN(cookies_test)
#include "cookies_test.moc"
