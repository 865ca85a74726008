// The list file of a playlist's run, end to end through the window: beside the songs in the
// creator's folder, in the playlist's order, under the names the songs have on disk; the user's
// own file of that name kept; replaced by every later run of the same playlist under the name
// it has. And the list writer alone, on a folder set up beforehand.

#include "downloading/disk/list_file.h"
#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/folder_contents.h"
#include "support/replies.h"
#include "support/scratch_folder.h"
#include "support/test_world.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string named_playlist(const std::string &name, const std::string &tracks)
{
    return R"({"code":200,"result":{"name":")" + name +
           R"(","creator":{"nickname":"小明"},"tracks":)" + tracks + "}}";
}

const std::string first_tracks =
    R"([{"name":"晴天","id":1,"ar":[{"name":"周杰伦"}],"dt":269499},)"
    R"({"name":"晴天/Live","id":2,"ar":[{"name":"周杰伦"},{"name":"费玉清"}]},)"
    R"({"name":"坏","id":9}])";
const std::string second_tracks =
    R"([{"name":"晴天/Live","id":2,"ar":[{"name":"周杰伦"},{"name":"费玉清"}]},)"
    R"({"name":"稻香","id":3,"artists":[{"name":"周杰伦"}],"duration":223500}])";

const QByteArray first_list = "#EXTM3U\n#PLAYLIST:我的最爱\n#MELVORAN:playlist=77\n"
                              "#EXTINF:269,周杰伦 - 晴天\n晴天.mp3\n"
                              "#EXTINF:-1,周杰伦/费玉清 - 晴天/Live\n晴天 (2).mp3\n";

// The resolver serves every song but 9.
void serve_all_but_nine(fake_service &resolver)
{
    resolver.server().Get("/API/wyy/api.php",
                          [](const httplib::Request &request, httplib::Response &response) {
                              const std::string id = request.get_param_value("id");
                              if (id == "9")
                                  response.status = 404;
                              else
                                  response.set_content(audio_for(id), "audio/mpeg");
                          });
}

// The permission bits of a file.
int mode_of(const QString &path)
{
    struct stat about {};
    return ::stat(QFile::encodeName(path).constData(), &about) == 0
               ? static_cast<int>(about.st_mode & 07777)
               : -1;
}

// The process's umask for one test, then the one before again.
class umask_set {
public:
    explicit umask_set(mode_t mask)
        : before(::umask(mask))
    {
    }
    ~umask_set() { ::umask(before); }
    umask_set(const umask_set &) = delete;
    umask_set &operator=(const umask_set &) = delete;

private:
    mode_t before;
};

} // namespace

class list_file_test : public QObject {
    Q_OBJECT

private slots:
    // Two playlists of one creator share its folder: each gets its own list of its own songs,
    // a failed song left out.
    void two_playlists_of_one_creator()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           [](const httplib::Request &request, httplib::Response &response) {
                               const bool first = request.get_param_value("id") == "77";
                               response.set_content(first ? named_playlist("我的最爱", first_tracks)
                                                          : named_playlist("夜曲集", second_tracks),
                                                    "application/json");
                           });
        serve_all_but_nine(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);

        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        app.start_with(app.playlist_entry(), u"78"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);

        QCOMPARE(listing(folder),
                 (QStringList{u"夜曲集.m3u8"_qs, u"我的最爱.m3u8"_qs, u"晴天 (2).mp3"_qs,
                              u"晴天.mp3"_qs, u"稻香.mp3"_qs}));
        QCOMPARE(read_file(folder + u"/我的最爱.m3u8"_qs), first_list);
        // The song the first playlist saved as 晴天 (2).mp3 is listed under that name.
        QCOMPARE(read_file(folder + u"/夜曲集.m3u8"_qs),
                 QByteArray("#EXTM3U\n#PLAYLIST:夜曲集\n#MELVORAN:playlist=78\n"
                            "#EXTINF:-1,周杰伦/费玉清 - 晴天/Live\n晴天 (2).mp3\n"
                            "#EXTINF:224,周杰伦 - 稻香\n稻香.mp3\n"));
    }

    // A file of the list's name that is not this list's stays as it is: the list takes the next
    // name, replaced by later runs, and keeps it.
    void a_file_of_the_lists_name_is_kept()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        std::string tracks = first_tracks;
        music.server().Get(
            "/api/playlist/detail", [&](const httplib::Request &, httplib::Response &response) {
                response.set_content(named_playlist("我的最爱", tracks), "application/json");
            });
        serve_all_but_nine(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QVERIFY(QDir().mkpath(folder));
        // The user's own, and one of another playlist of the same title.
        const QByteArray own = "#EXTM3U\n我的.mp3\n";
        const QByteArray other = "#EXTM3U\n#PLAYLIST:我的最爱\n#MELVORAN:playlist=5\n";
        QVERIFY(write_file(folder + u"/我的最爱.m3u8"_qs, own));
        QVERIFY(write_file(folder + u"/我的最爱 (2).m3u8"_qs, other));

        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(read_file(folder + u"/我的最爱 (3).m3u8"_qs), first_list);

        // The playlist grew: the next run replaces its list, under the name it had.
        tracks = second_tracks;
        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(read_file(folder + u"/我的最爱.m3u8"_qs), own);
        QCOMPARE(read_file(folder + u"/我的最爱 (2).m3u8"_qs), other);
        QCOMPARE(read_file(folder + u"/我的最爱 (3).m3u8"_qs),
                 QByteArray("#EXTM3U\n#PLAYLIST:我的最爱\n#MELVORAN:playlist=77\n"
                            "#EXTINF:-1,周杰伦/费玉清 - 晴天/Live\n晴天 (2).mp3\n"
                            "#EXTINF:224,周杰伦 - 稻香\n稻香.mp3\n"));
        QVERIFY(!QFileInfo::exists(folder + u"/我的最爱 (4).m3u8"_qs));
    }

    // A song's file named "#…", by its title or by the user, is listed as "./#…": a line
    // beginning with '#' would be a comment to every player.
    void a_name_beginning_with_hash()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        // Not a raw string: moc takes its '#' for a directive.
        const std::string tracks = "[{\"name\":\"#SELFIE\",\"id\":1},{\"name\":\"晴天\",\"id\":2}]";
        music.server().Get("/api/playlist/detail", answer(named_playlist("我的最爱", tracks)));
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        const QByteArray head = "#EXTM3U\n#PLAYLIST:我的最爱\n#MELVORAN:playlist=77\n"
                                "#EXTINF:-1,#SELFIE\n./#SELFIE.mp3\n#EXTINF:-1,晴天\n";

        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(read_file(folder + u"/我的最爱.m3u8"_qs), head + "晴天.mp3\n");

        QVERIFY(QFile::rename(folder + u"/晴天.mp3"_qs, folder + u"/#02 晴天.mp3"_qs));
        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(read_file(folder + u"/我的最爱.m3u8"_qs), head + "./#02 晴天.mp3\n");
    }

    // Every file of a run, the list as the songs, has the mode the user's umask gives a new file,
    // so that a media server the user lets read the folder can read them.
    void files_have_the_umasks_mode_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("folder_mode");
        QTest::newRow("022") << 022 << 0644 << 0755;
        QTest::newRow("027") << 027 << 0640 << 0750;
    }
    void files_have_the_umasks_mode()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        QFETCH(int, folder_mode);
        const umask_set masked(static_cast<mode_t>(mask));
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(named_playlist("我的最爱", first_tracks)));
        music.server().Get("/api/song/lyric",
                           answer(R"({"code":200,"lrc":{"lyric":"[00:01.00]故事的小黄花\n"}})"));
        serve_all_but_nine(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QStringList modes;
        for (const QString &name : listing(folder))
            modes << name + u' ' + QString::number(mode_of(folder + u'/' + name), 8);
        const QString file_mode = u' ' + QString::number(mode, 8);
        QCOMPARE(modes, (QStringList{u"我的最爱.m3u8"_qs + file_mode,
                                     u"晴天 (2).lrc"_qs + file_mode, u"晴天 (2).mp3"_qs + file_mode,
                                     u"晴天.lrc"_qs + file_mode, u"晴天.mp3"_qs + file_mode}));
        QCOMPARE(mode_of(folder), folder_mode);
    }

    // Two playlists of one title: the second's list keeps its name once the first's is gone,
    // replaced there, never taking the first's.
    void a_list_keeps_its_name_when_one_below_is_deleted()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        std::string second_tracks = R"([{"name":"稻香","id":3}])";
        music.server().Get("/api/playlist/detail", [&](const httplib::Request &request,
                                                       httplib::Response &response) {
            const bool first = request.get_param_value("id") == "77";
            response.set_content(
                named_playlist("T", first ? R"([{"name":"晴天","id":1}])" : second_tracks),
                "application/json");
        });
        serve_audio(resolver);
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        const QByteArray second = "#EXTM3U\n#PLAYLIST:T\n#MELVORAN:playlist=78\n"
                                  "#EXTINF:-1,稻香\n稻香.mp3\n";

        app.start_with(app.playlist_entry(), u"77"_qs);
        app.start_with(app.playlist_entry(), u"78"_qs);
        QCOMPARE(read_file(folder + u"/T (2).m3u8"_qs), second);
        QVERIFY(QFile::remove(folder + u"/T.m3u8"_qs));

        // The second playlist grew.
        second_tracks = R"([{"name":"稻香","id":3},{"name":"晴天","id":1}])";
        app.start_with(app.playlist_entry(), u"78"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(listing(folder), (QStringList{u"T (2).m3u8"_qs, u"晴天.mp3"_qs, u"稻香.mp3"_qs}));
        QCOMPARE(read_file(folder + u"/T (2).m3u8"_qs), second + "#EXTINF:-1,晴天\n晴天.mp3\n");

        // The first, run again, takes the free name.
        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(read_file(folder + u"/T.m3u8"_qs),
                 QByteArray("#EXTM3U\n#PLAYLIST:T\n#MELVORAN:playlist=77\n"
                            "#EXTINF:-1,晴天\n晴天.mp3\n"));
        QCOMPARE(read_file(folder + u"/T (2).m3u8"_qs), second + "#EXTINF:-1,晴天\n晴天.mp3\n");
    }

    void a_single_song_writes_no_list()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"晴天","id":1}]})"));
        serve_audio(resolver);

        app.start_with(app.song_entry(), u"1"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(listing(here.save_folder()), QStringList{u"晴天.mp3"_qs});
    }

    // The list writer alone: a name beginning with '#' is led by "./", any other is as it is.
    void song_lines_data()
    {
        QTest::addColumn<QString>("file_name");
        QTest::addColumn<QString>("line");
        QTest::newRow("a title") << u"#SELFIE.mp3"_qs << u"./#SELFIE.mp3"_qs;
        QTest::newRow("renamed") << u"#01 晴天.mp3"_qs << u"./#01 晴天.mp3"_qs;
        QTest::newRow("# within") << u"晴天 #2.mp3"_qs << u"晴天 #2.mp3"_qs;
        QTest::newRow("plain") << u"晴天.mp3"_qs << u"晴天.mp3"_qs;
    }
    void song_lines()
    {
        QFETCH(QString, file_name);
        QFETCH(QString, line);
        const run_list list{"T", "playlist=77", {{utf8(file_name), "周杰伦 - 晴天", std::nullopt}}};
        QCOMPARE(qs(list_text(list)),
                 u"#EXTM3U\n#PLAYLIST:T\n#MELVORAN:playlist=77\n#EXTINF:-1,周杰伦 - 晴天\n"_qs +
                     line + u'\n');
    }

    // The list writer alone, in a folder of earlier lists of this playlist and files that are
    // not its own: its own is replaced under its name, wherever among the title's names it is.
    void save_list_keeps_its_name_data()
    {
        QTest::addColumn<QStringList>("own");    // written by earlier runs of this playlist
        QTest::addColumn<QStringList>("others"); // the user's, another playlist's
        QTest::addColumn<QString>("saved_as");
        QTest::newRow("the first name deleted")
            << QStringList{u"T (2).m3u8"_qs} << QStringList{} << u"T (2).m3u8"_qs;
        QTest::newRow("copies deleted below it")
            << QStringList{u"T (7).m3u8"_qs} << QStringList{u"T (2).m3u8"_qs, u"T (5).m3u8"_qs}
            << u"T (7).m3u8"_qs;
        QTest::newRow("beside other titles' copies")
            << QStringList{u"T (3).m3u8"_qs}
            << QStringList{u"U (2).m3u8"_qs, u"T (2).mp3"_qs, u"T (02).m3u8"_qs, u"T(2).m3u8"_qs}
            << u"T (3).m3u8"_qs;
        QTest::newRow("none its own: the first free name")
            << QStringList{} << QStringList{u"T.m3u8"_qs, u"T (3).m3u8"_qs} << u"T (2).m3u8"_qs;
        QTest::newRow("two its own: the first")
            << QStringList{u"T.m3u8"_qs, u"T (2).m3u8"_qs} << QStringList{} << u"T.m3u8"_qs;
    }
    void save_list_keeps_its_name()
    {
        QFETCH(QStringList, own);
        QFETCH(QStringList, others);
        QFETCH(QString, saved_as);
        const scratch_folder folder;
        const std::string earlier = "#EXTM3U\n#PLAYLIST:T\n#MELVORAN:playlist=77\n";
        const std::string other = "#EXTM3U\n#PLAYLIST:T\n#MELVORAN:playlist=5\n";
        for (const QString &name : own)
            std::ofstream(folder / utf8(name), std::ios::binary) << earlier;
        for (const QString &name : others)
            std::ofstream(folder / utf8(name), std::ios::binary) << other;
        const run_list list{"T", "playlist=77", {{"晴天.mp3", "周杰伦 - 晴天", std::nullopt}}};

        QCOMPARE(qs(save_list(folder.path(), list)), saved_as);

        std::vector<std::string> names;
        for (const QString &name : own + others + QStringList{saved_as})
            names.push_back(utf8(name));
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        QCOMPARE(everything_in(folder.path()), names);
        QCOMPARE(read_all(folder / utf8(saved_as)), list_text(list));
        for (const QString &name : own)
            if (name != saved_as)
                QCOMPARE(read_all(folder / utf8(name)), earlier);
        for (const QString &name : others)
            QCOMPARE(read_all(folder / utf8(name)), other);
    }
};

QTEST_MAIN(list_file_test)
#include "list_file_test.moc"
