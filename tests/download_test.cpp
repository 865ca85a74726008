/*
 * Runs whole downloads through the application's window against local HTTP servers, then checks
 * the files on disk, the window's texts and bar, and the servers' logs of requests. A test
 * registers the music service's and the resolver's replies first, then calls start_with, whose
 * return marks the end of the run, and compares afterwards. What happens during a run is seen by a
 * zero-interval timer or an event posted beforehand, both delivered when the run pumps events.
 * Server, folder and application are made anew in each test, so runs share state only where one
 * test starts two. File order, retries and partial results vary with timing and are checked
 * accordingly.
 */
#include "support/app_under_test.h"
#include "support/at_next_pump.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The second name holds a slash on purpose: a playlist track's name is cut there, so "七里香/Live" is
// expected on disk as 七里香.mp3.
const std::string three_tracks =
    R"([{"name":"晴天","id":1},{"name":"七里香/Live","id":2},{"name":"稻香","id":3}])";

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data is not a
// test but fills the table for the slot of the same name, which then runs once for every row and
// reads it with QFETCH.
class download_test : public QObject {
    Q_OBJECT

private slots:
    // Follows one playlist of three songs from the lookup to the idle window. The final files show
    // that the right audio reached the right name; the samples taken on the way show that progress
    // never went backwards.
    void playlist_end_to_end()
    {
        test_world world;
        // The names refer to the members of world, not to copies. Lambdas below write world.app
        // instead of app because a lambda cannot capture a structured binding before C++20.
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));

        // What the window shows at every event pump of the run.
        struct shown {
            double bar;
            QString label;
            QString status;
        };
        std::vector<shown> at_pumps;
        // An interval of 0 makes the timer fire whenever the event loop has handled what was
        // waiting, so it samples once per pump without slowing the run.
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            // From the first song's start, when the counter shows k/n.
            if (!world.app.button()->text().contains(u'/'))
                return;
            // A failed QCOMPARE in this lambda returns from the lambda alone; the test is still
            // recorded as failed while the run goes on.
            const QRectF bar = world.app.root->processbar->rect();
            QCOMPARE(bar.top(), 0.0);
            QCOMPARE(bar.bottom(), 26.0);
            at_pumps.push_back(
                {bar.right(), world.app.button()->text(), world.app.status()->text()});
        });
        sampler.start(0);
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        // The order is that of the UTF-16 code units: l, then 七 (4E03), 晴 (6674) and 稻 (7A3B),
        // which is not the playlist's order.
        QCOMPARE(listing(folder),
                 (QStringList{u"list.m3u8"_qs, u"七里香.mp3"_qs, u"晴天.mp3"_qs, u"稻香.mp3"_qs}));
        // audio_for gives different bytes for different ids, so songs swapped between parallel
        // transfers would fail here although all the names are right.
        QCOMPARE(song_audio(folder + u"/晴天.mp3"_qs), QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(song_audio(folder + u"/七里香.mp3"_qs), QByteArray::fromStdString(audio_for("2")));
        QCOMPARE(song_audio(folder + u"/稻香.mp3"_qs), QByteArray::fromStdString(audio_for("3")));
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "2", "3"}));
        // All three at once, each on a connection of its own at most.
        QVERIFY(resolver.connections() <= std::size_t{3});
        for (const auto &request : resolver.requests())
            QVERIFY(request.user_agent.starts_with("Mozilla/5.0 (Windows NT 10.0"));

        // The bar and the counter only grow; the status names a song of the run until the end.
        sampler.stop();
        // Without a sample the loops below would pass without checking anything, and back() on an
        // empty vector is undefined.
        QVERIFY(!at_pumps.empty());
        const QStringList names{u"晴天.mp3"_qs, u"七里香.mp3"_qs, u"稻香.mp3"_qs};
        // Neighbours are compared, so equal values are allowed and only a step back fails.
        // Comparing the counters as strings is enough here, because k in "k/3" has a single digit.
        for (std::size_t at = 1; at < at_pumps.size(); ++at) {
            QVERIFY(at_pumps[at - 1].bar <= at_pumps[at].bar);
            QVERIFY(at_pumps[at - 1].label <= at_pumps[at].label);
        }
        for (const shown &pump : at_pumps) {
            // The finished text may already appear in a sample, but only together with the full
            // counter: "下载完成" beside "2/3" would announce the end too early.
            QVERIFY(names.contains(pump.status) || pump.status == u"下载完成"_qs);
            QVERIFY(pump.status != u"下载完成"_qs || pump.label == u"3/3"_qs);
        }
        // The sampler skips texts without a slash, so its last sample comes from before the button
        // is reset. The run must therefore pump events once more after the last song, with the
        // full 260 wide bar, 3/3 and the finished text all in place.
        QCOMPARE(at_pumps.back().bar, 260.0);
        QCOMPARE(at_pumps.back().label, u"3/3"_qs);
        QCOMPARE(at_pumps.back().status, u"下载完成"_qs);

        // After the run the finished text stays, while the button returns to its idle text and the
        // entry is cleared for the next id.
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(app.button()->text(), u"开始"_qs);
        QVERIFY(app.playlist_entry()->text().isEmpty());
    }

    // A single song goes straight into the base folder, with no folder for a creator and no
    // list.m3u8, which the exact listing would reveal. Its slash is replaced, so "AC/DC" becomes
    // AC_DC, whereas a playlist track's name is cut at the slash.
    void single_song_into_the_base_folder()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"AC/DC"}]})"));
        serve_audio(resolver);

        app.start_with(app.song_entry(), u"186016"_qs);

        QCOMPARE(listing(here.save_folder()), QStringList{u"AC_DC.mp3"_qs});
        QCOMPARE(song_audio(here.save_folder() + u"/AC_DC.mp3"_qs),
                 QByteArray::fromStdString(audio_for("186016")));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(app.root->processbar->rect(), QRectF(0, 0, 260, 26));
        // The rectangle alone does not prove that anything was painted. The pixel taken is in the
        // last column and in row 25, the last of the 26 rows, so the green has to reach the far
        // corner.
        const QImage canvas = app.root->canvas->grab().toImage();
        QCOMPARE(canvas.pixelColor(canvas.width() - 1, 25), QColor(Qt::green));
    }

    // The existing file holds nine bytes that are no audio at all, so it is the name that decides
    // about skipping, not the content.
    void existing_file_is_kept_and_not_fetched()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QVERIFY(QDir().mkpath(folder));
        QFile old(folder + u"/七里香.mp3"_qs);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old bytes") == 9);
        // Closing writes the buffered bytes out, so the run finds the whole file.
        old.close();

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(read_file(folder + u"/七里香.mp3"_qs), QByteArray("old bytes"));
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "3"}));
        QCOMPARE(listing(folder).size(), 4); // and the list
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        // A skipped song counts as progress too: with two of three fetched the bar still ends at
        // its full width.
        QCOMPARE(app.root->processbar->rect().width(), 260.0);
    }

    // Every distinct track gets a file of its own: a later song whose name is taken gets a
    // number, the same track twice is fetched once.
    void playlist_file_names_data()
    {
        QTest::addColumn<QByteArray>("tracks");
        QTest::addColumn<QStringList>("files"); // sorted
        QTest::addColumn<QStringList>("ids");   // fetched, in order
        // Names are cut at the slash and characters such as ":" and "?" become "_", and only then
        // compared. So ids 1 and 2 both give 晴天, and 5 and 6 both give a_b; the later one gets "
        // (2)". The seventh entry repeats id 1, which leaves six files for seven tracks. "Intro
        // (2).mp3" sorts before "Intro.mp3" because a space comes before a dot.
        QTest::newRow("same names")
            << QByteArray(R"([{"name":"晴天/Live","id":1},{"name":"晴天/Remix","id":2},)"
                          R"({"name":"Intro","id":3},{"name":"Intro","id":4},)"
                          R"({"name":"a:b","id":5},{"name":"a?b","id":6},)"
                          R"({"name":"晴天/Live","id":1}])")
            << QStringList{u"Intro (2).mp3"_qs, u"Intro.mp3"_qs,    u"a_b (2).mp3"_qs,
                           u"a_b.mp3"_qs,       u"晴天 (2).mp3"_qs, u"晴天.mp3"_qs}
            << QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs};
        // "/x" cut at its slash leaves nothing, just like the empty name. Both become "_", and
        // then the usual rule for taken names numbers the second one.
        QTest::newRow("empty names")
            << QByteArray(R"([{"name":"/x","id":7},{"name":"","id":8}])")
            << QStringList{u"_ (2).mp3"_qs, u"_.mp3"_qs} << QStringList{u"7"_qs, u"8"_qs};
    }

    // Runs each table row twice with the same application: the first run must give the expected
    // names, the second must arrive at the same names and find every file present.
    void playlist_file_names()
    {
        QFETCH(QByteArray, tracks);
        QFETCH(QStringList, files);
        QFETCH(QStringList, ids);

        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", tracks.toStdString())));
        QStringList labels;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { labels << world.app.button()->text(); });
        sampler.start(0);
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);
        sampler.stop();

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        // And the playlist's list, beside them.
        files << u"list.m3u8"_qs;
        // Sorted again because the list belongs among the songs: "list.m3u8" comes after "a_b.mp3"
        // but before "晴天.mp3".
        files.sort();
        QCOMPARE(listing(folder), files);
        QCOMPARE(resolver_id_list(resolver), ids);
        const QString n = QString::number(ids.size());
        // The total counts distinct tracks, not entries: the first row has seven entries and must
        // end at 6/6.
        QCOMPARE(labels.last(), n + u'/' + n);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        // Only the first row has six ids. The audio shows who got the number: the earlier song
        // keeps the plain name, so 晴天.mp3 holds id 1 and 晴天 (2).mp3 holds id 2.
        if (ids.size() == 6) {
            QCOMPARE(song_audio(folder + u"/晴天.mp3"_qs),
                     QByteArray::fromStdString(audio_for("1")));
            QCOMPARE(song_audio(folder + u"/晴天 (2).mp3"_qs),
                     QByteArray::fromStdString(audio_for("2")));
            QCOMPARE(song_audio(folder + u"/Intro (2).mp3"_qs),
                     QByteArray::fromStdString(audio_for("4")));
            QCOMPARE(song_audio(folder + u"/a_b (2).mp3"_qs),
                     QByteArray::fromStdString(audio_for("6")));
        }

        // A second run gives every song the same name again, so nothing is fetched.
        app.start_with(app.playlist_entry(), u"77"_qs);
        // The resolver's log goes on over both runs, so an unchanged list of ids means that the
        // second run asked for nothing.
        QCOMPARE(resolver_id_list(resolver), ids);
        QCOMPARE(listing(folder), files);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
    }

    // The resolver answers with a relative redirect to a second path on the same server. The two
    // logged requests are the redirect and its target, and only the target serves these bytes.
    void redirect_to_the_audio_is_followed()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"晴天"}]})"));
        resolver.server().Get("/API/wyy/api.php",
                              [](const httplib::Request &, httplib::Response &response) {
                                  response.set_redirect("/cdn/audio.mp3", 302);
                              });
        resolver.server().Get("/cdn/audio.mp3", answer(audio_for("cdn"), "audio/mpeg"));

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(song_audio(here.save_folder() + u"/晴天.mp3"_qs),
                 QByteArray::fromStdString(audio_for("cdn")));
        QCOMPARE(resolver.requests().size(), std::size_t{2});
    }

    // What is no song is not saved, says why, and is asked for again by the next run. Once the
    // service's own tags are gone nothing may be left either: a file of Melvoran's tag alone
    // would pass for the song on every later run.
    void answers_that_are_not_songs_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        const QString tags_only = u"未得到音频（只有标签）"_qs;
        // In this row and the 403 one the type claims audio, so the HTTP status alone has to be
        // enough to refuse the body.
        QTest::newRow("404") << 404 << u"audio/mpeg"_qs << QByteArray("missing")
                             << u"未得到音频（HTTP 404）"_qs;
        QTest::newRow("500") << 500 << u"text/html"_qs << QByteArray("<h1>error</h1>")
                             << u"未得到音频（HTTP 500）"_qs;
        QTest::newRow("403") << 403 << u"audio/mpeg"_qs << QByteArray("no")
                             << u"未得到音频（HTTP 403）"_qs;
        QTest::newRow("empty body")
            << 200 << u"audio/mpeg"_qs << QByteArray() << u"未得到音频（HTTP 200）"_qs;
        // The type carries a charset parameter, so a comparison with the bare "text/html" would
        // miss it.
        QTest::newRow("html page")
            << 200 << u"text/html; charset=utf-8"_qs << QByteArray("<html>limit</html>")
            << u"未得到音频（HTTP 200）"_qs;
        QTest::newRow("json error") << 200 << u"application/json"_qs << QByteArray(R"({"code":-1})")
                                    << u"未得到音频（HTTP 200）"_qs;
        // The capitals matter: media types are case-insensitive, and this answer must be refused
        // like one marked text/plain.
        QTest::newRow("plain text")
            << 200 << u"Text/Plain"_qs << QByteArray("error") << u"未得到音频（HTTP 200）"_qs;
        // An ID3v2.3 header declaring 256 MiB, then 100 KB that it swallows.
        QByteArray huge_tag("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10);
        // Each of the four size bytes carries seven bits, so 7f 7f 7f 7f declares 2^28 - 1 =
        // 268,435,455 bytes, while the body has only 10 + 100,000. Removing the tag must therefore
        // stop at the end of the body, and nothing is left as audio.
        huge_tag.append(100'000, 'a');
        QTest::newRow("a leading tag longer than the body")
            << 200 << u"audio/mpeg"_qs << huge_tag << tags_only;
        // Three bytes of marker and 125 of filling make 128, the fixed size of an ID3v1 tag.
        QByteArray id3v1("TAG", 3);
        id3v1.append(125, ' ');
        QTest::newRow("an ID3v1 tag alone") << 200 << u"audio/mpeg"_qs << id3v1 << tags_only;
        // The length is given explicitly because the header contains zero bytes, at which a plain
        // C string would end. The header declares a tag of two bytes, so the body is 10 + 2 + 128
        // = 140 bytes, and both the front and the end must be recognised as tags.
        QByteArray both("ID3\x04\x00\x00\x00\x00\x00\x02", 10);
        both.append(2, '\0').append(id3v1);
        QTest::newRow("an ID3v2.4 tag, then an ID3v1 tag")
            << 200 << u"audio/mpeg"_qs << both << tags_only;
    }

    // Puts a bad song before a good one in the same playlist. A finished answer that is no song
    // fails that song alone: the run goes on, saves the other and writes the list, unlike a
    // transfer that breaks off, which stops the run.
    void answers_that_are_not_songs()
    {
        QFETCH(int, status);
        QFETCH(QString, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);

        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get(
            "/api/playlist/detail",
            answer(playlist_reply("小明", R"([{"name":"坏","id":1},{"name":"好","id":2}])")));
        // The handler runs on a server thread and reads the row's values by reference. They are
        // declared before world and so outlive the server that uses them.
        resolver.server().Get("/API/wyy/api.php",
                              [&](const httplib::Request &request, httplib::Response &response) {
                                  if (request.get_param_value("id") == "1") {
                                      response.status = status;
                                      response.set_content(body.toStdString(), type.toStdString());
                                  } else {
                                      response.set_content(audio_for("2"), "audio/mpeg");
                                  }
                              });

        app.start_with(app.playlist_entry(), u"77"_qs);

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QCOMPARE(listing(folder), (QStringList{u"list.m3u8"_qs, u"好.mp3"_qs}));
        // A server error may be gone a moment later: it is asked twice more.
        const std::vector<std::string> asked =
            status >= 500 ? std::vector<std::string>{"1", "1", "1"} : std::vector<std::string>{"1"};
        // For a 404 this gives 1, 2; for a 500 it gives 1, 1, 1, 2. Only the server error is tried
        // again within the run.
        std::vector<std::string> expected = asked;
        expected.emplace_back("2");
        QCOMPARE(resolver_ids(resolver), expected);
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(app.status()->toolTip(), u"坏.mp3："_qs + reason);
        QCOMPARE(app.root->processbar->rect().width(), 260.0);

        // The next run asks for it again, and for it alone.
        app.start_with(app.playlist_entry(), u"77"_qs);
        // The second run repeats the requests for song 1, while song 2 is already on disk. For a
        // 404 the log becomes 1, 2, 1, which in id order is 1, 1, 2.
        expected.insert(expected.end(), asked.begin(), asked.end());
        QCOMPARE(resolver_ids(resolver), in_id_order(expected));
        QCOMPARE(listing(folder), (QStringList{u"list.m3u8"_qs, u"好.mp3"_qs}));
    }

    // A crash on a file system without unnamed files left a hidden temporary: the next run in
    // that folder removes it, and nothing else.
    void run_removes_what_a_crash_left()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", R"([{"name":"好","id":2}])")));
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QVERIFY(QDir().mkpath(folder));
        // The two names differ only in length: six characters before ".part" in the first, five in
        // the second. Only the first has the form of a temporary and may be removed; the second
        // stands for a user's own file that merely looks similar.
        for (const QString &name : {u".melvoran-Ab12cd.part"_qs, u".melvoran-Ab12c.part"_qs})
            write_file(folder + u"/"_qs + name, "left");

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        // Hidden entries are asked for explicitly, since a name beginning with a dot is hidden on
        // Linux and both the removed and the kept file begin with one.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{u".melvoran-Ab12c.part"_qs, u"list.m3u8"_qs, u"好.mp3"_qs}));
    }

    // A connection lost in the middle of a body is taken as trouble with the transfer, not with
    // the song: after the retries the whole run stops with a message instead of counting one
    // failure.
    void body_cut_off_stops_the_run_and_leaves_no_partial_file()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        resolver.server().Get(
            "/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &response) {
                if (request.get_param_value("id") != "2") {
                    response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
                    return;
                }
                // The reply announces 100,000 bytes, but the provider sends 50,000 and then
                // returns false, which closes the connection. The client can tell from the
                // announced length that the body is incomplete.
                response.set_content_provider(100000, "audio/mpeg",
                                              [](size_t, size_t, httplib::DataSink &sink) {
                                                  const std::string half(50000, 'x');
                                                  sink.write(half.data(), half.size());
                                                  return false; // drop the connection
                                              });
            });

        app.start_with(app.playlist_entry(), u"77"_qs);

        // Songs in transfer beside it are saved whole or not at all; no list of a stopped run.
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        const QStringList left = listing(folder);
        // Which of the other songs got finished depends on timing, so neither has to be there. The
        // loop demands only that a file which exists is whole, and any further name, such as
        // 七里香.mp3 or list.m3u8, fails.
        for (const QString &name : left) {
            QVERIFY(name == u"晴天.mp3"_qs || name == u"稻香.mp3"_qs);
            QCOMPARE(song_audio(folder + u'/' + name),
                     QByteArray::fromStdString(audio_for(name == u"晴天.mp3"_qs ? "1" : "3")));
        }
        // Tried twice more, each time cut off again.
        const std::vector<std::string> asked = resolver_ids(resolver);
        QCOMPARE(std::count(asked.begin(), asked.end(), "2"), 3);
        QCOMPARE(app.status()->text(), u"下载中断：传输中断"_qs);
        QCOMPARE(app.button()->text(), u"开始"_qs);
        // A stopped run must not leave songs waiting, or the next one would begin with them.
        QVERIFY(app.program->song_list.empty());
    }

    // Tests run as root, so a regular file in the way, not a permission, makes the folder fail.
    void folder_that_cannot_be_made_data()
    {
        QTest::addColumn<bool>("playlist");
        QTest::addColumn<QString>("blocked"); // relative to the working directory
        QTest::addColumn<QString>("status");
        // The playlist needs a folder inside the base folder, the single song only the base folder
        // itself, so each row blocks the last folder that its kind of run has to make.
        QTest::newRow("creator's folder")
            << true << u"网易云音乐/小明"_qs << u"下载中断：无法写入 网易云音乐/小明"_qs;
        QTest::newRow("base folder")
            << false << u"网易云音乐"_qs << u"下载中断：无法写入 网易云音乐"_qs;
    }

    void folder_that_cannot_be_made()
    {
        QFETCH(bool, playlist);
        QFETCH(QString, blocked);
        QFETCH(QString, status);

        test_world world;
        auto &[here, music, resolver, app] = world;
        // Both lookups are answered because the row decides which of them the run makes.
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"晴天"}]})"));
        serve_audio(resolver);
        // Makes the parent of the blocking file. For "网易云音乐/小明" that is the base folder; for
        // "网易云音乐" the path is ".", which exists already.
        QVERIFY(QDir(here.path()).mkpath(QFileInfo(blocked).path()));
        QFile in_the_way(QDir(here.path()).filePath(blocked));
        QVERIFY(in_the_way.open(QIODevice::WriteOnly) && in_the_way.write("keep") == 4);
        in_the_way.close();

        app.start_with(playlist ? app.playlist_entry() : app.song_entry(), u"77"_qs);

        QCOMPARE(read_file(in_the_way.fileName()), QByteArray("keep"));
        // The folder is made before any audio is requested, so a folder that fails costs no
        // download.
        QVERIFY(resolver.requests().empty());
        QCOMPARE(app.status()->text(), status);
        QCOMPARE(app.button()->text(), u"开始"_qs);
        QVERIFY(app.song_entry()->text().isEmpty());
    }

    // A folder in the way fails that song alone, named in the status field's tooltip.
    void folder_where_a_song_file_must_be()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        // mkpath makes a folder that bears the song's file name, with the folder for the playlist
        // on the way.
        QVERIFY(QDir().mkpath(folder + u"/七里香.mp3"_qs));

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(listing(folder),
                 (QStringList{u"list.m3u8"_qs, u"七里香.mp3"_qs, u"晴天.mp3"_qs, u"稻香.mp3"_qs}));
        QVERIFY(QFileInfo(folder + u"/七里香.mp3"_qs).isDir());
        // The obstacle is noticed before the download: id 2 never reaches the resolver.
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "3"}));
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(app.status()->toolTip(), u"七里香.mp3：已有同名的文件夹或链接"_qs);
    }

    // With no resolver chosen, the audio comes from the music service's media address, which
    // redirects to a CDN over plain http; for a song it will not serve, to an HTML page.
    void no_resolver_host_takes_the_media_address()
    {
        // Put together by hand instead of with test_world, because this application is to know the
        // music service and no resolver.
        scratch_directory here;
        fake_service music;
        httplib::Server cdn;
        cdn.Get("/audio/5.mp3", answer(audio_for("cdn 5"), "audio/mpeg"));
        cdn.Get("/404", answer("<html>404</html>", "text/html"));
        // Binding comes before the thread starts, so the port is known here and can go into the
        // redirects; listen_after_bind then blocks its thread until the server is stopped.
        const int cdn_port = cdn.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { cdn.listen_after_bind(); });
        // Stopped, then joined, whatever way the test ends.
        const std::unique_ptr<std::thread, void (*)(std::thread *)> joined(
            &serving, [](std::thread *thread) { thread->join(); });
        // Declared after joined and so destroyed before it. In the opposite order join() would
        // wait forever for a server that nobody has stopped, and without any join the destructor
        // of a running std::thread would end the program.
        const std::unique_ptr<httplib::Server, void (*)(httplib::Server *)> stop(
            &cdn, [](httplib::Server *server) { server->stop(); });
        // Waits until the server really runs, since a stop() that came earlier could be missed and
        // leave the join waiting.
        while (!cdn.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string cdn_origin = "http://127.0.0.1:" + std::to_string(cdn_port);

        music.server().Get(
            "/api/playlist/detail",
            answer(playlist_reply("小明", R"([{"name":"晴天","id":5},{"name":"稻香","id":6}])")));
        // The id arrives with a suffix, "5.mp3" instead of "5", so the handler compares the whole
        // value.
        music.server().Get("/song/media/outer/url", [&](const httplib::Request &request,
                                                        httplib::Response &response) {
            response.set_redirect(
                cdn_origin + (request.get_param_value("id") == "5.mp3" ? "/audio/5.mp3" : "/404"),
                302);
        });
        app_under_test app(test_services(music));

        app.start_with(app.playlist_entry(), u"77"_qs);

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QCOMPARE(listing(folder), (QStringList{u"list.m3u8"_qs, u"晴天.mp3"_qs}));
        QCOMPARE(song_audio(folder + u"/晴天.mp3"_qs),
                 QByteArray::fromStdString(audio_for("cdn 5")));
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        const auto seen = music.requests();
        // Looks at the request for the song that failed: it too must have gone out with the
        // browser's user agent. The check for end() has to come before the iterator is used.
        const auto media = std::find_if(seen.begin(), seen.end(), [](const auto &request) {
            return request.target == "/song/media/outer/url?id=6.mp3";
        });
        QVERIFY(media != seen.end());
        QVERIFY(media->user_agent.starts_with("Mozilla/5.0 (Windows NT 10.0"));
    }

    // A song the service does not serve an anonymous listener: its media address leads to the
    // service's 404 page. It is asked for all the same, and its reason is the privilege's when
    // the reply gives one.
    void withheld_songs_are_named_so()
    {
        scratch_directory here;
        fake_service music;
        fake_service cdn;
        const std::string tracks = R"([{"name":"晴天","id":1},{"name":"七里香","id":2},
            {"name":"稻香","id":3},{"name":"夜曲","id":4},{"name":"枫","id":5},
            {"name":"搁浅","id":6}])";
        const std::string privileges = R"([{"id":1,"st":0,"fee":1,"pl":0},
            {"id":3,"st":-200,"fee":0,"pl":0},{"id":4,"st":0,"fee":1,"pl":0},
            {"id":5,"st":0,"fee":4,"pl":0},{"id":6,"st":0,"fee":0,"pl":0}])";
        const std::string reply = playlist_reply("小明", tracks);
        // Cuts off the reply's closing brace, adds the privileges as one more member of the outer
        // object and closes it again. This relies on playlist_reply ending with exactly that
        // brace.
        music.server().Get("/api/playlist/detail", answer(reply.substr(0, reply.size() - 1) +
                                                          R"(,"privileges":)" + privileges + "}"));
        const std::string cdn_origin = cdn.endpoint().origin();
        const std::string music_origin = music.endpoint().origin();
        music.server().Get("/song/media/outer/url",
                           [&](const httplib::Request &request, httplib::Response &response) {
                               // The first, though for members only, is served to this listener.
                               response.set_redirect(request.get_param_value("id") == "1.mp3"
                                                         ? cdn_origin + "/audio/1.mp3"
                                                         : music_origin + "/404",
                                                     302);
                           });
        music.server().Get("/404", answer("<html>404</html>", "text/html"));
        cdn.server().Get("/audio/1.mp3", answer(audio_for("1"), "audio/mpeg"));
        app_under_test app(test_services(music));

        app.start_with(app.playlist_entry(), u"77"_qs);

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QCOMPARE(listing(folder), (QStringList{u"list.m3u8"_qs, u"晴天.mp3"_qs}));
        QCOMPARE(app.status()->text(), u"下载完成，5 首失败"_qs);
        QCOMPARE(app.status()->toolTip(),
                 u"七里香.mp3：音乐服务未提供这首歌的音频（会员、版权或地区限制）\n"
                 "稻香.mp3：音乐服务未提供这首歌的音频（无版权）\n"
                 "夜曲.mp3：音乐服务未提供这首歌的音频（仅限会员）\n"
                 "枫.mp3：音乐服务未提供这首歌的音频（需购买专辑）\n"
                 "搁浅.mp3：音乐服务未提供这首歌的音频（会员、版权或地区限制）"_qs);
        const auto seen = music.requests();
        // Filtered by path, because the log also holds the playlist lookup and the visits to /404.
        // Six requests for six songs prove that a privilege alone never makes the run skip one.
        QCOMPARE(std::count_if(
                     seen.begin(), seen.end(),
                     [](const auto &request) { return request.path == "/song/media/outer/url"; }),
                 std::ptrdiff_t{6});

        // A song's own reply gives its privilege too.
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"半岛铁盒"}],
            "privileges":[{"id":7,"st":0,"fee":4,"pl":0}]})"));
        // Id 7 is not "1.mp3" and so is led to /404 as well. The exact tooltip also shows that the
        // five reasons of the previous run are gone.
        app.start_with(app.song_entry(), u"7"_qs);
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(app.status()->toolTip(),
                 u"半岛铁盒.mp3：音乐服务未提供这首歌的音频（需购买专辑）"_qs);
    }

    // Sends a click and a Return key press into a run that is already going on. A nested start
    // would show as a second lookup or as ids fetched twice.
    void starts_during_a_run_are_ignored()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        serve_audio(resolver);

        // Delivered by the first event pump of the run.
        QMetaObject::invokeMethod(app.button(), "click", Qt::QueuedConnection);
        at_next_pump press_return([&] { QTest::keyClick(world.app.status(), Qt::Key_Return); });
        press_return.post();
        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(lookups(music).size(), std::size_t{1});
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "2", "3"}));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
    }

    // The first of two songs arrives in three pieces with pauses between them.
    void bar_moves_within_a_song()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get(
            "/api/playlist/detail",
            answer(playlist_reply("小明", R"([{"name":"晴天","id":1},{"name":"稻香","id":2}])")));
        resolver.server().Get(
            "/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &response) {
                if (request.get_param_value("id") != "1") {
                    response.set_content(audio_for("2"), "audio/mpeg");
                    return;
                }
                // The provider is called at offsets 0, 100,000 and 200,000 and waits 300 ms before
                // the second and third piece, which gives the event pumps time to show the parts
                // in between.
                response.set_content_provider(std::size_t{3} * 100000, "audio/mpeg",
                                              [](size_t offset, size_t, httplib::DataSink &sink) {
                                                  if (offset > 0)
                                                      std::this_thread::sleep_for(
                                                          std::chrono::milliseconds(300));
                                                  const std::string piece(100000, 'x');
                                                  return sink.write(piece.data(), piece.size());
                                              });
            });

        // What the window shows at every event pump while the run goes on.
        struct shown {
            double bar;
            QString label;
            QString status;
        };
        std::vector<shown> seen;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            seen.push_back({world.app.root->processbar->rect().width(), world.app.button()->text(),
                            world.app.status()->text()});
        });
        sampler.start(0);
        app.start_with(app.playlist_entry(), u"77"_qs);
        sampler.stop();

        // While 晴天 comes, the bar shows the part of it that has come: a length that no count of
        // whole songs gives.
        QVERIFY(std::is_sorted(seen.begin(), seen.end(),
                               [](const shown &a, const shown &b) { return a.bar < b.bar; }));
        // With two songs, whole songs give only the lengths 0, 130 and 260. Any other length while
        // 晴天 is named must come from counting the bytes received.
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const shown &at) {
            return at.status == u"晴天.mp3"_qs && at.bar > 0 && at.bar < 260 && at.bar != 130;
        }));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(song_audio(QDir(here.save_folder()).filePath(u"小明/晴天.mp3"_qs)),
                 QByteArray(300000, 'x'));
    }

    // The first song's peer sends a little and then holds the rest back for ten seconds.
    void closing_the_window_mid_song_ends_the_run_at_once()
    {
        // Atomic because the server's threads and the test's thread both use these flags at the
        // same time.
        std::atomic<bool> holding{false};
        std::atomic<bool> released{false};
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        at_next_pump close([&] { world.app.root->close(); });
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &, httplib::Response &response) {
                response.set_content_provider(
                    1000000, "audio/mpeg", [&](size_t offset, size_t, httplib::DataSink &sink) {
                        // The close is posted before the first piece is sent, so the window is
                        // closed while most of the announced 1,000,000 bytes are still to come.
                        if (offset == 0) {
                            const std::string piece(100000, 'x');
                            close.post();
                            return sink.write(piece.data(), piece.size());
                        }
                        holding = true;
                        // At most 1000 waits of 10 ms, so ten seconds, unless the test sets
                        // released earlier. Setting holding back to false afterwards is what tells
                        // a run that ended at once from one that sat out the wait.
                        for (int i = 0; i < 1000 && !released; ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        holding = false;
                        return false;
                    });
            });

        app.start_with(app.playlist_entry(), u"77"_qs);
        // Read before released is set; the other way round the handler could already have cleared
        // the flag, and the test would fail by chance.
        const bool run_ended_while_held = holding;
        released = true;

        QVERIFY(run_ended_while_held);
        QVERIFY(!app.root->isVisible());
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QCOMPARE(listing(folder), QStringList());
        // Those in transfer at once, each asked once and ended: none tried again.
        const std::vector<std::string> asked = resolver_ids(resolver);
        QVERIFY(!asked.empty());
        // The ids come in order, so a song asked for twice would stand beside itself. How many of
        // the three were asked for is left open.
        QVERIFY(std::adjacent_find(asked.begin(), asked.end()) == asked.end());
        QCOMPARE(qs(app.program->var.get()), u"开始"_qs);
        QVERIFY(app.program->song_list.empty());
    }

    // Here the replies are complete and quick, so the close falls between transfers and not into a
    // stalled one. How many songs get saved depends on timing; those that are must be complete.
    void closing_the_window_between_songs_ends_the_run()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        at_next_pump close([&] { world.app.root->close(); });
        // Posted when the first song is answered: at the latest, the pump after that song.
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &request, httplib::Response &response) {
                if (request.get_param_value("id") == "1")
                    close.post();
                response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
            });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QVERIFY(!app.root->isVisible());
        // Nothing is asked for after the close, nor again; what was saved is whole.
        const std::vector<std::string> asked = resolver_ids(resolver);
        QVERIFY(std::adjacent_find(asked.begin(), asked.end()) == asked.end());
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        // Names other than the first two are taken for id 3. A list.m3u8, which an ended run must
        // not write, would thus be compared with that song's audio and fail.
        for (const QString &name : listing(folder)) {
            const QString id = name == u"晴天.mp3"_qs     ? u"1"_qs
                               : name == u"七里香.mp3"_qs ? u"2"_qs
                                                          : u"3"_qs;
            QCOMPARE(song_audio(folder + u'/' + name),
                     QByteArray::fromStdString(audio_for(id.toStdString())));
        }
        QCOMPARE(qs(app.program->var.get()), u"开始"_qs);
    }
};

// Supplies main and runs the slots of the class. The moc output is included after it because a
// class with Q_OBJECT defined in a .cpp file needs its meta-object code compiled where the full
// definition is visible.
QTEST_MAIN(download_test)
#include "download_test.moc"
