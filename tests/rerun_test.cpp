// What a later run finds on disk, end to end through the window: each song by the id in its
// file's tag, under whatever name the file has, and by its name alone when the file carries no
// id; and the lyrics missing beside songs that are there.

#include "downloading/disk/song_file.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/tags/id3v2_tag.h"
#include "downloading/tags/song_id_frame.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One run: what is typed into which entry, what the lookup answers, and the songs whose audio
// the run is to ask for, in order.
struct one_run {
    bool playlist = true;
    QString typed;
    std::string reply;
    QStringList fetched;
};
using runs = std::vector<one_run>;

one_run playlist_run(const QString &typed, const std::string &tracks, const QStringList &fetched)
{
    return {true, typed, playlist_reply("小明", tracks), fetched};
}

one_run song_run(const QString &typed, const std::string &name, const QStringList &fetched)
{
    return {false, typed,
            R"({"code":200,"songs":[{"name":")" + name + R"(","id":)" + utf8(typed) + "}]}",
            fetched};
}

// The id whose audio a song file holds, after its tag: "?" for other bytes.
QString audio_id(const QString &path)
{
    const QByteArray audio = song_audio(path);
    const qsizetype from = audio.indexOf("audio of ");
    const qsizetype to = audio.indexOf("\r\n", from);
    if (from < 0 || to < 0)
        return u"?"_qs;
    const QString id = QString::fromUtf8(audio.mid(from + 9, to - from - 9));
    return audio == QByteArray::fromStdString(audio_for(utf8(id))) ? id : u"?"_qs;
}

// The songs of a folder as "<file name>=<id of its audio>", sorted.
QStringList songs_in(const QString &folder)
{
    QStringList songs;
    for (const QString &name : QDir(folder).entryList({u"*.mp3"_qs}, QDir::Files))
        songs << name + u'=' + audio_id(folder + u'/' + name);
    songs.sort();
    return songs;
}

// Writes "<file name>=<id>" into the folder as a song file, with Melvoran's tag naming the id
// or, as before files carried an id, without any tag.
void write_song(const QString &folder, const QString &name_and_id, bool with_id)
{
    const QString name = name_and_id.section(u'=', 0, 0);
    const std::string id = utf8(name_and_id.section(u'=', 1));
    song_tags tags;
    tags.title = utf8(name);
    tags.page = song_page_address(id);
    const std::string bytes = (with_id ? render_id3v2_3(tags) : std::string()) + audio_for(id);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(write_file(folder + u'/' + name, QByteArray::fromStdString(bytes)));
}

std::vector<std::string> lyric_ids(const fake_service &music)
{
    std::vector<std::string> ids;
    for (const auto &request : music.requests())
        if (request.path == "/api/song/lyric")
            ids.push_back(request.target.substr(19, request.target.find('&') - 19));
    return ids;
}

// The lyric requests of one run, by song id.
QStringList lyric_ids_since(const fake_service &music, std::size_t before)
{
    QStringList ids;
    const std::vector<std::string> all = lyric_ids(music);
    for (std::size_t i = before; i < all.size(); ++i)
        ids << QString::fromStdString(all[i]);
    return ids;
}

const std::string four_tracks = R"([{"name":"晴天","id":1},{"name":"七里香","id":2},)"
                                R"({"name":"稻香","id":3},{"name":"夜曲","id":4}])";

// The playlist 77 of 小明: 晴天 and 稻香, each with the same lyrics, and their audio.
void serve_two_songs_with_lyrics(fake_service &music, fake_service &resolver)
{
    music.server().Get(
        "/api/playlist/detail",
        answer(playlist_reply("小明", R"([{"name":"晴天","id":1},{"name":"稻香","id":2}])")));
    music.server().Get("/api/song/lyric",
                       answer(R"({"code":200,"lrc":{"lyric":"[00:01.00]故事的小黄花\n"}})"));
    serve_audio(resolver);
}

} // namespace

Q_DECLARE_METATYPE(runs)

class rerun_test : public QObject {
    Q_OBJECT

private slots:
    // Every distinct song saved once, whatever names the folder held before, and a last run
    // that asks for no audio at all.
    void songs_known_by_their_ids_data()
    {
        QTest::addColumn<QString>("folder"); // within the base save folder
        QTest::addColumn<QStringList>("with_id_before");
        QTest::addColumn<QStringList>("without_id_before");
        QTest::addColumn<runs>("steps");
        QTest::addColumn<QStringList>("songs");

        const std::string one = R"([{"name":"晴天","id":1}])";
        const std::string new_take_on_top = R"([{"name":"晴天","id":2},{"name":"晴天","id":1}])";
        QTest::newRow("a new take on top, of the same title")
            << u"小明"_qs << QStringList() << QStringList()
            << runs{playlist_run(u"77"_qs, one, {u"1"_qs}),
                    playlist_run(u"77"_qs, new_take_on_top, {u"2"_qs}),
                    playlist_run(u"77"_qs, new_take_on_top, {})}
            << QStringList{u"晴天 (2).mp3=2"_qs, u"晴天.mp3=1"_qs};

        // A song found by its id claims no name: a new take of its title after it is "(2)", as
        // one before it is (above).
        const std::string found_first = R"([{"name":"晴天","id":1},{"name":"晴天","id":2}])";
        QTest::newRow("a song found by its id, then a new take of its title")
            << u"小明"_qs << QStringList{u"晴天.mp3=1"_qs} << QStringList()
            << runs{playlist_run(u"77"_qs, found_first, {u"2"_qs}),
                    playlist_run(u"77"_qs, found_first, {})}
            << QStringList{u"晴天 (2).mp3=2"_qs, u"晴天.mp3=1"_qs};

        const std::string first = R"([{"name":"晴天","id":1},{"name":"稻香","id":3}])";
        QTest::newRow("a second playlist of the creator, another song of a name taken")
            << u"小明"_qs << QStringList() << QStringList()
            << runs{playlist_run(u"77"_qs, first, {u"1"_qs, u"3"_qs}),
                    playlist_run(u"88"_qs, R"([{"name":"晴天","id":2}])", {u"2"_qs}),
                    playlist_run(u"88"_qs, R"([{"name":"晴天","id":2}])", {}),
                    playlist_run(u"77"_qs, first, {})}
            << QStringList{u"晴天 (2).mp3=2"_qs, u"晴天.mp3=1"_qs, u"稻香.mp3=3"_qs};

        QTest::newRow("a single song whose name another one holds")
            << QString() << QStringList() << QStringList()
            << runs{song_run(u"5"_qs, "晴天", {u"5"_qs}), song_run(u"6"_qs, "晴天", {u"6"_qs}),
                    song_run(u"6"_qs, "晴天", {}), song_run(u"5"_qs, "晴天", {})}
            << QStringList{u"晴天 (2).mp3=6"_qs, u"晴天.mp3=5"_qs};

        const std::string two_of_x = R"([{"name":"x","id":10},{"name":"x","id":11}])";
        QTest::newRow("an older copy's number taken")
            << u"小明"_qs << QStringList{u"x (2).mp3=9"_qs} << QStringList()
            << runs{playlist_run(u"77"_qs, two_of_x, {u"10"_qs, u"11"_qs}),
                    playlist_run(u"77"_qs, two_of_x, {})}
            << QStringList{u"x (2).mp3=9"_qs, u"x (3).mp3=11"_qs, u"x.mp3=10"_qs};

        // As an earlier version left the first case: the older take saved twice, the new one
        // never. Nothing is removed; the new take gets a name of its own.
        QTest::newRow("one song in two files")
            << u"小明"_qs << QStringList{u"晴天.mp3=1"_qs, u"晴天 (2).mp3=1"_qs} << QStringList()
            << runs{playlist_run(u"77"_qs, new_take_on_top, {u"2"_qs}),
                    playlist_run(u"77"_qs, new_take_on_top, {})}
            << QStringList{u"晴天 (2).mp3=1"_qs, u"晴天 (3).mp3=2"_qs, u"晴天.mp3=1"_qs};

        // Saved before files carried an id: each counts as the song its name is claimed by.
        const std::string with_a_new_take =
            R"([{"name":"晴天","id":1},{"name":"晴天","id":4},{"name":"稻香","id":2}])";
        QTest::newRow("files without an id")
            << u"小明"_qs << QStringList() << QStringList{u"晴天.mp3=1"_qs, u"稻香.mp3=2"_qs}
            << runs{playlist_run(u"77"_qs, R"([{"name":"晴天","id":1},{"name":"稻香","id":2}])",
                                 {}),
                    playlist_run(u"77"_qs, with_a_new_take, {u"4"_qs}),
                    playlist_run(u"77"_qs, with_a_new_take, {})}
            << QStringList{u"晴天 (2).mp3=4"_qs, u"晴天.mp3=1"_qs, u"稻香.mp3=2"_qs};
    }

    void songs_known_by_their_ids()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, with_id_before);
        QFETCH(QStringList, without_id_before);
        QFETCH(runs, steps);
        QFETCH(QStringList, songs);

        test_world world;
        auto &[here, music, resolver, app] = world;
        std::mutex lock;
        std::string reply;
        const auto answer_lookup = [&](const httplib::Request &, httplib::Response &response) {
            const std::lock_guard guard(lock);
            response.set_content(reply, "application/json");
        };
        music.server().Get("/api/playlist/detail", answer_lookup);
        music.server().Get("/api/song/detail/", answer_lookup);
        serve_audio(resolver);
        const QString songs_folder = QDir(here.save_folder()).filePath(folder);
        for (const QString &song : with_id_before)
            write_song(songs_folder, song, true);
        for (const QString &song : without_id_before)
            write_song(songs_folder, song, false);

        for (std::size_t run = 0; run < steps.size(); ++run) {
            const one_run &step = steps[run];
            {
                const std::lock_guard guard(lock);
                reply = step.reply;
            }
            const std::size_t before = resolver.requests().size();

            app.start_with(step.playlist ? app.playlist_entry() : app.song_entry(), step.typed);

            QVERIFY2(app.status()->text() == u"下载完成"_qs, qPrintable(QString::number(run + 1)));
            QCOMPARE(resolver_id_list(resolver, before), step.fetched);
        }
        QCOMPARE(songs_in(songs_folder), songs);
    }

    // The first song's name taken between the look at it and its naming (a second Melvoran, another
    // program): by another file, the song takes the next free name, by the run's pattern; by a
    // file of this very song, that file counts as the song. Never dropped: listed, with its
    // lyrics, and found by the next run, which fetches nothing.
    void a_name_taken_while_the_song_is_named_data()
    {
        QTest::addColumn<QString>("put_there"); // "<name>=<id>", as the song is synced
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<QString>("named");
        QTest::newRow("by another song's file")
            << u"晴天.mp3=9"_qs << u"{title}"_qs
            << QStringList{u"晴天 (2).mp3=1"_qs, u"晴天.mp3=9"_qs, u"稻香.mp3=2"_qs}
            << u"晴天 (2)"_qs;
        QTest::newRow("by another song's file, named by a pattern")
            << u"1 晴天.mp3=9"_qs << u"{id} {title}"_qs
            << QStringList{u"1 晴天 (2).mp3=1"_qs, u"1 晴天.mp3=9"_qs, u"2 稻香.mp3=2"_qs}
            << u"1 晴天 (2)"_qs;
        QTest::newRow("by a file of this song")
            << u"晴天.mp3=1"_qs << u"{title}"_qs << QStringList{u"晴天.mp3=1"_qs, u"稻香.mp3=2"_qs}
            << u"晴天"_qs;
    }
    void a_name_taken_while_the_song_is_named()
    {
        QFETCH(QString, put_there);
        QFETCH(QString, pattern);
        QFETCH(QStringList, songs);
        QFETCH(QString, named);
        test_world world;
        auto &[here, music, resolver, app] = world;
        app.program->names_by = parse_name_pattern(utf8(pattern));
        serve_two_songs_with_lyrics(music, resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        // Written on the disk worker, before the sync that comes before the song's naming.
        std::atomic<bool> written{false};
        const QString taken = put_there.section(u'=', 0, 0);
        song_tags tags;
        tags.page = song_page_address(utf8(put_there.section(u'=', 1)));
        const QByteArray file = QByteArray::fromStdString(
            render_id3v2_3(tags) + audio_for(utf8(put_there.section(u'=', 1))));
        observe_syncs([&](const std::filesystem::path &path) {
            if (path.filename() == path_of_utf8(utf8(taken)) && !written)
                written = write_file(folder + u'/' + taken, file);
        });

        app.start_with(app.playlist_entry(), u"77"_qs);
        observe_syncs({});

        QVERIFY(written);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(app.status()->toolTip(), QString());
        QCOMPARE(songs_in(folder), songs);
        QCOMPARE(read_file(folder + u'/' + named + u".lrc"_qs).mid(3),
                 QByteArray("[ti:晴天]\n[00:01.00]故事的小黄花\n"));
        QVERIFY(read_file(folder + u"/list.m3u8"_qs).contains((named + u".mp3\n"_qs).toUtf8()));
        const std::size_t before = resolver.requests().size();

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(resolver_id_list(resolver, before), QStringList());
        QCOMPARE(songs_in(folder), songs);
    }

    // A song file is asked for its lyrics only when it has them neither in its tag nor beside
    // it. A file renamed by the user, or whose .lrc was deleted or never written (a run killed
    // between the song's naming and its lyrics'), has them in its tag, and they go beside it
    // from there; one saved before songs carried their lyrics has them only in the .lrc, which
    // goes beside its name.
    void lyrics_asked_for_only_when_a_file_has_none_data()
    {
        QTest::addColumn<QStringList>("removed");     // after the first run
        QTest::addColumn<QString>("written_without"); // "<name>=<id>": a file with no lyric frame
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("from_tag"); // the .lrc that 晴天.mp3's tag gives

        QTest::newRow("renamed") << QStringList() << QString() << QStringList()
                                 << QStringList{u"list.m3u8"_qs,    u"我的最爱.lrc"_qs,
                                                u"我的最爱.mp3"_qs, u"晴天.lrc"_qs,
                                                u"稻香.lrc"_qs,     u"稻香.mp3"_qs}
                                 << u"我的最爱.lrc"_qs;
        QTest::newRow("its .lrc deleted or never written")
            << QStringList{u"晴天.lrc"_qs} << QString() << QStringList()
            << QStringList{u"list.m3u8"_qs, u"晴天.lrc"_qs, u"晴天.mp3"_qs, u"稻香.lrc"_qs,
                           u"稻香.mp3"_qs}
            << u"晴天.lrc"_qs;
        QTest::newRow("saved before songs carried lyrics")
            << QStringList{u"晴天.mp3"_qs, u"晴天.lrc"_qs} << u"晴天.mp3=1"_qs
            << QStringList{u"1"_qs}
            << QStringList{u"list.m3u8"_qs, u"晴天.lrc"_qs, u"晴天.mp3"_qs, u"稻香.lrc"_qs,
                           u"稻香.mp3"_qs}
            << QString();
        QTest::newRow("renamed, saved before songs carried lyrics")
            << QStringList{u"晴天.mp3"_qs, u"晴天.lrc"_qs} << u"我的最爱.mp3=1"_qs
            << QStringList{u"1"_qs}
            << QStringList{u"list.m3u8"_qs, u"我的最爱.lrc"_qs, u"我的最爱.mp3"_qs, u"稻香.lrc"_qs,
                           u"稻香.mp3"_qs}
            << QString();
    }

    void lyrics_asked_for_only_when_a_file_has_none()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, written_without);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, files);
        QFETCH(QString, from_tag);

        test_world world;
        auto &[here, music, resolver, app] = world;
        serve_two_songs_with_lyrics(music, resolver);
        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        const QByteArray first_lyrics = read_file(folder + u"/晴天.lrc"_qs);
        if (removed.isEmpty())
            QVERIFY(QFile::rename(folder + u"/晴天.mp3"_qs, folder + u"/我的最爱.mp3"_qs));
        for (const QString &name : removed)
            QVERIFY(QFile::remove(folder + u'/' + name));
        if (!written_without.isEmpty())
            write_song(folder, written_without, true);
        const std::size_t lyrics_before = lyric_ids(music).size();
        const std::size_t audio_before = resolver.requests().size();

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(resolver_id_list(resolver, audio_before), QStringList());
        QCOMPARE(lyric_ids_since(music, lyrics_before), asked);
        QCOMPARE(listing(folder), files);
        for (const QString &lyrics : files.filter(u".lrc"_qs))
            QVERIFY(read_file(folder + u'/' + lyrics).endsWith("[00:01.00]故事的小黄花\n"));
        if (!from_tag.isEmpty())
            QCOMPARE(read_file(folder + u'/' + from_tag), first_lyrics);
    }

    // The lyrics that a run could not have are asked for by the next, by the rules of a new
    // song's: a refused request is asked again after the wait, three times a song at most.
    // Lyric requests are numbered across the runs; the four songs ask at once.
    void missing_lyrics_filled_in_data()
    {
        // Which lyric requests the service refuses, 0 for every one of the first run.
        QTest::addColumn<QList<int>>("refused");
        // How many in each of three runs.
        QTest::addColumn<QList<int>>("asked");

        QTest::newRow("refused once in the first run") << QList<int>{2} << QList<int>{5, 0, 0};
        QTest::newRow("refused throughout the first run") << QList<int>{0} << QList<int>{12, 4, 0};
        QTest::newRow("refused throughout the first run and once in the second")
            << QList<int>{0, 14} << QList<int>{12, 5, 0};
    }

    void missing_lyrics_filled_in()
    {
        QFETCH(QList<int>, refused);
        QFETCH(QList<int>, asked);

        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", four_tracks)));
        std::atomic<int> lyric_requests{0};
        std::atomic<qsizetype> run_now{0};
        const auto answer_lyrics = [&](const httplib::Request &request,
                                       httplib::Response &response) {
            if (refused.contains(++lyric_requests) || (refused.contains(0) && run_now == 0)) {
                response.status = 429;
                return;
            }
            const std::string id = request.get_param_value("id");
            response.set_content(R"({"code":200,"lrc":{"lyric":"[00:01.00])" + id + R"(\n"}})",
                                 "application/json");
        };
        music.server().Get("/api/song/lyric", answer_lyrics);
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);

        const QStringList songs{u"晴天"_qs, u"七里香"_qs, u"稻香"_qs, u"夜曲"_qs};
        for (qsizetype run = 0; run < asked.size(); ++run) {
            const std::size_t lyrics_before = lyric_ids(music).size();
            const std::size_t lookups_before = lookups(music).size();
            // Only songs without lyrics beside them are asked for theirs: a song whose lyrics
            // were in hand has none in its tag only when they came after its first byte.
            QStringList lacking;
            for (qsizetype at = 0; at < songs.size(); ++at)
                if (!QFile::exists(folder + u'/' + songs[at] + u".lrc"_qs))
                    lacking << QString::number(at + 1);

            run_now = run;
            app.start_with(app.playlist_entry(), u"77"_qs);

            QCOMPARE(app.status()->text(), u"下载完成"_qs);
            const QStringList ids = lyric_ids_since(music, lyrics_before);
            QCOMPARE(ids.size(), asked[run]);
            for (const QString &id : ids)
                QVERIFY2(lacking.contains(id), qPrintable(id));
            QCOMPARE(lookups(music).size(), lookups_before + 1);
            QCOMPARE(resolver_id_list(resolver), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}));
        }
        // Each song has its lyrics at last.
        for (const auto &[name, id] : {std::pair{u"晴天"_qs, "1"}, std::pair{u"七里香"_qs, "2"},
                                       std::pair{u"稻香"_qs, "3"}, std::pair{u"夜曲"_qs, "4"}})
            QCOMPARE(read_file(folder + u'/' + name + u".lrc"_qs),
                     QByteArray("\xef\xbb\xbf[ti:") + name.toUtf8() + "]\n[00:01.00]" + id + '\n');
    }
};

QTEST_MAIN(rerun_test)
#include "rerun_test.moc"
