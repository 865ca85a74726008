/*
 * Checks how get_playlist() and get_song_info() deal with replies of the music service, well
 * formed or not, and which query they send. A test sets the reply on a fake service, calls the
 * lookup directly on app.program and reads what it left behind: the status text in song_name, the
 * entries in song_list, save_path and the folders on disk. The tables keep two kinds of failure
 * apart: the lookup returns with the invalid message as status, or it throws, which stops_run
 * records.
 */
#include "support/app_under_test.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QTest>

namespace {

// Gives one name=id text per entry in the order of iteration, which the tables expect to be the
// reply's order: x=9007199254740991 comes before y=-5.
QStringList entries_of(const song_list_map &list)
{
    QStringList out;
    for (const auto &[name, id] : list)
        out << QString::fromStdString(name) + u'=' + QString::fromStdString(id);
    return out;
}

const QString invalid = u"请输入有效的歌单ID或歌曲ID"_qs;

} // namespace

class lookup_test : public QObject {
    Q_OBJECT

private slots:
    void playlist_replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("stops_run");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("folder"); // made inside the base folder, empty for none

        const QString mine = u"小明 的歌单"_qs;
        auto with_tracks = [](const std::string &tracks) {
            return QByteArray::fromStdString(playlist_reply("小明", tracks));
        };

        // The rows up to the empty tracks lack a result object or a nickname that is text. The
        // lookup takes this for a wrong ID: it returns with the invalid message, and no folder is
        // made, as there is no nickname to name it after.
        QTest::newRow("no result")
            << QByteArray(R"({"code":404})") << false << invalid << QStringList() << QString();
        QTest::newRow("null result")
            << QByteArray(R"({"result":null})") << false << invalid << QStringList() << QString();
        QTest::newRow("result is an array")
            << QByteArray(R"({"result":[1]})") << false << invalid << QStringList() << QString();
        QTest::newRow("reply is an array")
            << QByteArray("[]") << false << invalid << QStringList() << QString();
        QTest::newRow("no nickname") << QByteArray(R"({"result":{"creator":{},"tracks":[]}})")
                                     << false << invalid << QStringList() << QString();
        QTest::newRow("nickname not text")
            << QByteArray(R"({"result":{"creator":{"nickname":5},"tracks":[]}})") << false
            << invalid << QStringList() << QString();
        QTest::newRow("empty tracks")
            << with_tracks("[]") << false << mine << QStringList() << u"小明"_qs;
        // One entry per track id: the same name twice is two songs, the same id twice is one.
        QTest::newRow("cut names, same names, same id, leading slash")
            << with_tracks(R"([{"name":"晴天/Live","id":1},{"name":"七里香","id":2},)"
                           R"({"name":"晴天/Remix","id":3},{"name":"/intro","id":4},)"
                           R"({"name":"a/b/c","id":5},{"name":"七里香","id":2}])")
            << false << mine
            << QStringList{u"晴天=1"_qs, u"七里香=2"_qs, u"晴天=3"_qs, u"=4"_qs, u"a=5"_qs}
            << u"小明"_qs;
        // This is 2^53 - 1; from 2^53 on, a double no longer tells each whole number from its
        // neighbour. The ID must come out digit for digit, not in exponent form, and a negative
        // one is taken as well.
        QTest::newRow("largest exact id in exact digits")
            << with_tracks(R"([{"name":"x","id":9007199254740991},{"name":"y","id":-5}])") << false
            << mine << QStringList{u"x=9007199254740991"_qs, u"y=-5"_qs} << u"小明"_qs;
        // Each slash becomes an underscore in the folder's name, which leaves a single path
        // component; the status shows the nickname as it was sent.
        QTest::newRow("hostile nickname stays inside")
            << QByteArray::fromStdString(playlist_reply("../../evil", "[]")) << false
            << u"../../evil 的歌单"_qs << QStringList() << u".._.._evil"_qs;
        // In this and the following track rows the creator is readable but the tracks are not. The
        // status is set and the folder made before the tracks are read, so both are there although
        // the lookup throws.
        QTest::newRow("no tracks") << QByteArray(R"({"result":{"creator":{"nickname":"小明"}}})")
                                   << true << mine << QStringList() << u"小明"_qs;
        QTest::newRow("tracks not an array")
            << with_tracks(R"({"a":1})") << true << mine << QStringList() << u"小明"_qs;
        // Tracks are added one at a time, so a=1 stays in the map when the second track throws.
        QTest::newRow("track without name, earlier ones kept")
            << with_tracks(R"([{"name":"a","id":1},{"id":2}])") << true << mine
            << QStringList{u"a=1"_qs} << u"小明"_qs;
        QTest::newRow("name not text")
            << with_tracks(R"([{"name":5,"id":1}])") << true << mine << QStringList() << u"小明"_qs;
        QTest::newRow("no id") << with_tracks(R"([{"name":"a"}])") << true << mine << QStringList()
                               << u"小明"_qs;
        QTest::newRow("id a fraction") << with_tracks(R"([{"name":"a","id":1.5}])") << true << mine
                                       << QStringList() << u"小明"_qs;
        QTest::newRow("id beyond 64 bits")
            << with_tracks(R"([{"name":"a","id":123456789012345678901234}])") << true << mine
            << QStringList() << u"小明"_qs;
        // From 2^53 on a number written with a fraction or exponent arrives as a neighbour.
        for (const char *id : {"9007199254740992", "9007199254740993", "9007199254740993.0",
                               "9007199254740993e0", "-9007199254740993", "1234567890123456789"})
            QTest::addRow("id %s", id)
                << with_tracks(R"([{"name":"a","id":)" + std::string(id) + "}]") << true << mine
                << QStringList() << u"小明"_qs;
        QTest::newRow("id as text") << with_tracks(R"([{"name":"a","id":"7"}])") << true << mine
                                    << QStringList() << u"小明"_qs;
        QTest::newRow("track not an object")
            << with_tracks("[1]") << true << mine << QStringList() << u"小明"_qs;
        // Text that does not parse throws before status or folder is set, unlike [] above, which
        // parses and merely has the wrong shape.
        QTest::newRow("not JSON") << QByteArray("<html>502</html>") << true << QString()
                                  << QStringList() << QString();
        QTest::newRow("empty body")
            << QByteArray() << true << QString() << QStringList() << QString();
        // The brackets are never closed, so the reply is bad in any case; the row asks that it
        // ends in an exception and not in an exhausted stack.
        QTest::newRow("nested 100000 deep")
            << QByteArray(100000, '[') << true << QString() << QStringList() << QString();
    }

    void playlist_replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, stops_run);
        QFETCH(QString, status);
        QFETCH(QStringList, entries);
        QFETCH(QString, folder);

        test_world world(false);
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(reply.toStdString()));

        bool stopped = false;
        try {
            app.program->get_playlist("5");
        } catch (const std::exception &) {
            stopped = true;
        }
        QCOMPARE(stopped, stops_run);
        QCOMPARE(qs(app.program->song_name.get()), status);
        // A track's name is cut at its first slash: a/b/c is listed as a, and /intro leaves an
        // empty name, hence the entry =4.
        QCOMPARE(entries_of(app.program->song_list), entries);

        const QStringList made =
            QDir(here.save_folder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(made, folder.isEmpty() ? QStringList() : QStringList{folder});
        if (!folder.isEmpty()) {
            QCOMPARE(qs(app.program->save_path), QDir(here.save_folder()).filePath(folder));
            QVERIFY(QFileInfo(qs(app.program->save_path)).isDir());
        }
        // Nothing but the base folder in the working directory.
        const QStringList top =
            QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY(top.isEmpty() || top == QStringList{u"网易云音乐"_qs});
    }

    void song_replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("stops_run");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("entries");

        // The test sets this status before the lookup, so a row that expects it shows that
        // song_name was left alone.
        const QString before = u"之前"_qs;
        // The name is kept whole, slash included, unlike a playlist's tracks. The ID is the one
        // passed to get_song_info(), as the reply holds none.
        QTest::newRow("one song, name whole")
            << QByteArray(R"({"songs":[{"name":"晴天/Live"}]})") << false << before
            << QStringList{u"晴天/Live=186016"_qs};
        // Every song of the reply is the one typed id: it is fetched once, as the first.
        QTest::newRow("two songs, one id") << QByteArray(R"({"songs":[{"name":"a"},{"name":"b"}]})")
                                           << false << before << QStringList{u"a=186016"_qs};
        QTest::newRow("empty songs: no such song")
            << QByteArray(R"({"songs":[]})") << false << invalid << QStringList();
        QTest::newRow("no songs") << QByteArray(R"({"code":200})") << false << invalid
                                  << QStringList();
        // A code of 404 outweighs the song listed beside it and gives the invalid message, while
        // -462 in the next row throws.
        QTest::newRow("code 404: no such song")
            << QByteArray(R"({"code":404,"songs":[{"name":"a"}]})") << false << invalid
            << QStringList();
        QTest::newRow("code of a refusal")
            << QByteArray(R"({"code":-462})") << true << before << QStringList();
        QTest::newRow("songs not an array")
            << QByteArray(R"({"songs":{}})") << false << invalid << QStringList();
        // A name that is not text ends a song lookup with the invalid message, where
        // get_playlist() throws; the song already added stays.
        QTest::newRow("bad second song, first kept")
            << QByteArray(R"({"songs":[{"name":"a"},{"name":null}]})") << false << invalid
            << QStringList{u"a=186016"_qs};
        QTest::newRow("not JSON") << QByteArray("oops") << true << before << QStringList();
    }

    void song_replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, stops_run);
        QFETCH(QString, status);
        QFETCH(QStringList, entries);

        test_world world(false);
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/song/detail/", answer(reply.toStdString()));
        app.program->song_name.set("之前");

        bool stopped = false;
        try {
            app.program->get_song_info("186016");
        } catch (const std::exception &) {
            stopped = true;
        }
        QCOMPARE(stopped, stops_run);
        QCOMPARE(qs(app.program->song_name.get()), status);
        QCOMPARE(entries_of(app.program->song_list), entries);
        QCOMPARE(qs(app.program->save_path), here.save_folder());
    }

    void queries_as_sent_data()
    {
        QTest::addColumn<bool>("playlist");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("target");
        QTest::newRow("playlist") << true << u"123"_qs << u"/api/playlist/detail?id=123"_qs;
        QTest::newRow("space and hash escaped")
            << true << u"1 2#3"_qs << u"/api/playlist/detail?id=1%202%233"_qs;
        // The character is three bytes in UTF-8, E6 AD 8C, and each is escaped by itself.
        QTest::newRow("non-ASCII as UTF-8")
            << true << u"歌"_qs << u"/api/playlist/detail?id=%E6%AD%8C"_qs;
        QTest::newRow("control escaped") << true << u"1\t"_qs << u"/api/playlist/detail?id=1%09"_qs;
        // Characters with a meaning in a query go out as typed: & and = are not escaped, and %41
        // is neither decoded to A nor escaped again to %2541.
        QTest::newRow("the rest as typed")
            << true << u"a&b=c%41"_qs << u"/api/playlist/detail?id=a&b=c%41"_qs;
        // The parameter ids holds the same ID in square brackets, sent as %5B and %5D, so the
        // typed text is escaped in two places.
        QTest::newRow("song, id twice")
            << false << u"186016"_qs << u"/api/song/detail/?id=186016&ids=%5B186016%5D"_qs;
        QTest::newRow("song with a space")
            << false << u"1 2"_qs << u"/api/song/detail/?id=1%202&ids=%5B1%202%5D"_qs;
    }

    void queries_as_sent()
    {
        QFETCH(bool, playlist);
        QFETCH(QString, typed);
        QFETCH(QString, target);

        test_world world(false);
        auto &[here, music, resolver, app] = world;
        // Answers each path alike, so a wrong target shows in the comparison below. The empty
        // object lets both lookups return without throwing, which this test counts on, having no
        // catch.
        music.server().Get(".*", answer("{}"));
        if (playlist)
            app.program->get_playlist(utf8(typed));
        else
            app.program->get_song_info(utf8(typed));

        const auto seen = music.requests();
        QCOMPARE(seen.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(seen[0].target), target);
        QCOMPARE(seen[0].user_agent,
                 std::string("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/76.0.3809.100 Safari/537.36"));
    }

    // Built by hand instead of through test_world, since the music service needs the rogue_server
    // certificate. The reply it would give is a good one, so a lookup that got through would set a
    // status and be noticed.
    void untrusted_music_service_stops_the_run()
    {
        scratch_directory here;
        fake_service music("rogue_server");
        fake_service resolver;
        music.server().Get(".*", answer(playlist_reply("小明", "[]")));
        app_under_test app(test_services(music, resolver), false);
        QVERIFY_THROWS_EXCEPTION(transfer_error, app.program->get_playlist("1"));
        QVERIFY(music.requests().empty());
        QVERIFY(app.program->song_name.get().empty());
    }
};

QTEST_MAIN(lookup_test)
#include "lookup_test.moc"
