// Albums and artists by their links, end to end through the window: the lookup in either shape
// of the album reply, the folder and status of each, the songs in the reply's order, and the
// tags that take the album's own name, artist and cover where a track's lack them, and the
// album's or the artist's name as their album artist.

#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/song_tag_reading.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <string>

namespace {

const std::string jpeg_a = "\xff\xd8\xff\xe0 cover of the song";
const std::string jpeg_b = "\xff\xd8\xff\xe0 cover of the album";
const QString invalid_id = u"请输入有效的歌单ID或歌曲ID"_qs;

// JSON written with ' for ", so that it reads as it is sent; no text here holds a '.
std::string json(std::string text)
{
    std::replace(text.begin(), text.end(), '\'', '"');
    return text;
}

// 叶惠美 by 周杰伦 as /api/album/ answers now: the tracks at the top, each with its album; a
// guest sings on the first.
std::string newer_album(const std::string &images)
{
    return json("{'code':200,'songs':[{'name':'晴天','id':1,'ar':[{'name':'周杰伦'},"
                "{'name':'费玉清'}],'al':{'name':'叶惠美','picUrl':'") +
           images +
           json("/a.jpg'},'no':3,'cd':'1','dt':269000},"
                "{'name':'以父之名/Live','id':2,'ar':[{'name':'周杰伦'}],"
                "'al':{'name':'叶惠美','picUrl':''},'no':1}],"
                "'album':{'name':'叶惠美','artist':{'name':'周杰伦'},'picUrl':'") +
           images + json("/b.jpg'}}");
}

// The same album as it was answered before: the tracks inside the album, whose artist is in a
// list, its tracks' own album a stub.
std::string older_album(const std::string &images)
{
    return json("{'code':200,'songs':[],'album':{'name':'叶惠美','artist':{'name':''},"
                "'artists':[{'name':'周杰伦'}],'blurPicUrl':'") +
           images +
           json("/b.jpg','songs':[{'name':'晴天','id':1,"
                "'artists':[{'name':'周杰伦'},{'name':'费玉清'}],"
                "'album':{'name':'叶惠美','picUrl':'") +
           images +
           json("/a.jpg','artist':{'name':''}},'position':3,'disc':'1','duration':269000},"
                "{'name':'以父之名/Live','id':2,'artists':[],'album':{'name':''},"
                "'position':1}]}}");
}

struct album_world {
    album_world()
        : app(test_services(music, resolver))
    {
        serve_audio(resolver);
        images.server().Get("/a.jpg", answer(jpeg_a, "image/jpeg"));
        images.server().Get("/b.jpg", answer(jpeg_b, "image/jpeg"));
        QObject::connect(app.status(), &QLineEdit::textChanged,
                         [this](const QString &text) { shown << text; });
    }

    std::string image_origin() const { return images.endpoint().origin(); }

    scratch_directory here;
    fake_service music;
    fake_service resolver;
    fake_service images;
    app_under_test app;
    QStringList shown; // every text of the status field
};

} // namespace

class album_artist_test : public QObject {
    Q_OBJECT

private slots:
    void album_by_link_data()
    {
        QTest::addColumn<bool>("into_playlist_entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("older_shape");
        QTest::newRow("web player, newer shape")
            << true << u"https://music.163.com/#/album?id=18905"_qs << false;
        QTest::newRow("album path, older shape")
            << false << u"music.163.com/album?id=18905"_qs << true;
        QTest::newRow("id in the path")
            << true << u"https://music.163.com/album/18905/"_qs << false;
        QTest::newRow("mobile page, older shape")
            << false << u"https://y.music.163.com/m/album?id=18905&userid=9"_qs << true;
        QTest::newRow("share text in the song entry")
            << false
            << u"分享周杰伦的专辑《叶惠美》: http://music.163.com/album/18905/?userid=9  (来自@网易云音乐)"_qs
            << false;
    }

    void album_by_link()
    {
        QFETCH(bool, into_playlist_entry);
        QFETCH(QString, typed);
        QFETCH(bool, older_shape);
        album_world world;
        auto &app = world.app;
        const std::string reply =
            older_shape ? older_album(world.image_origin()) : newer_album(world.image_origin());
        world.music.server().Get("/api/album/18905", answer(reply));

        // Pasted: inserted at the cursor as a paste is.
        QLineEdit *entry = into_playlist_entry ? app.playlist_entry() : app.song_entry();
        entry->insert(typed);
        QTest::keyClick(entry, Qt::Key_Return);

        QCOMPARE(lookups(world.music).size(), std::size_t{1});
        QCOMPARE(lookups(world.music)[0].target, std::string("/api/album/18905"));
        QVERIFY(world.shown.contains(u"周杰伦 的专辑《叶惠美》"_qs));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(resolver_ids(world.resolver), (std::vector<std::string>{"1", "2"}));
        const QString folder = QDir(world.here.save_folder()).filePath(u"周杰伦 - 叶惠美"_qs);
        QCOMPARE(listing(world.here.save_folder()), QStringList{u"周杰伦 - 叶惠美"_qs});
        QCOMPARE(listing(folder),
                 (QStringList{u"以父之名.mp3"_qs, u"叶惠美.m3u8"_qs, u"晴天.mp3"_qs}));
        QCOMPARE(read_file(folder + u"/叶惠美.m3u8"_qs),
                 QByteArray("#EXTM3U\n#PLAYLIST:叶惠美\n#MELVORAN:album=18905\n"
                            "#EXTINF:269,周杰伦/费玉清 - 晴天\n晴天.mp3\n"
                            "#EXTINF:-1,周杰伦 - 以父之名/Live\n以父之名.mp3\n"));

        // The album's artist on every song, the guest's song too, so that a player keeps the
        // album one.
        const read_tag first = tag_of(folder + u"/晴天.mp3"_qs);
        QCOMPARE(listed(first.texts),
                 (QStringList{u"TALB=叶惠美"_qs, u"TIT2=晴天"_qs, u"TPE1=周杰伦/费玉清"_qs,
                              u"TPE2=周杰伦"_qs, u"TPOS=1"_qs, u"TRCK=3"_qs}));
        QVERIFY(first.all_utf16);
        QCOMPARE(frame_ids(folder + u"/晴天.mp3"_qs),
                 (frames{"TIT2", "TPE1", "TPE2", "TALB", "TRCK", "TPOS", "WOAS", "APIC"}));
        QCOMPARE(first.cover, jpeg_a);
        // The album's own name, artist and cover where the track's lack them.
        const read_tag second = tag_of(folder + u"/以父之名.mp3"_qs);
        QCOMPARE(listed(second.texts),
                 (QStringList{u"TALB=叶惠美"_qs, u"TIT2=以父之名/Live"_qs, u"TPE1=周杰伦"_qs,
                              u"TPE2=周杰伦"_qs, u"TRCK=1"_qs}));
        QCOMPARE(second.cover, jpeg_b);
    }

    void artist_by_link()
    {
        album_world world;
        auto &app = world.app;
        world.music.server().Get(
            "/api/artist/6452",
            answer(json("{'code':200,'artist':{'name':'周杰伦','id':6452},'hotSongs':["
                        "{'name':'稻香','id':3,'ar':[{'name':'周杰伦'}],'al':{'name':'魔杰座'}},"
                        "{'name':'晴天','id':1,'ar':[{'name':'周杰伦'},{'name':'费玉清'}],"
                        "'al':{'name':'叶惠美'}}"
                        "]}")));

        app.start_with(app.playlist_entry(), u"https://music.163.com/#/artist?id=6452"_qs);

        QCOMPARE(lookups(world.music)[0].target, std::string("/api/artist/6452"));
        QVERIFY(world.shown.contains(u"周杰伦 的热门歌曲"_qs));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(resolver_ids(world.resolver), (std::vector<std::string>{"1", "3"}));
        const QString folder = QDir(world.here.save_folder()).filePath(u"周杰伦"_qs);
        QCOMPARE(listing(folder), (QStringList{u"周杰伦.m3u8"_qs, u"晴天.mp3"_qs, u"稻香.mp3"_qs}));
        QCOMPARE(read_file(folder + u"/周杰伦.m3u8"_qs),
                 QByteArray("#EXTM3U\n#PLAYLIST:周杰伦\n#MELVORAN:artist=6452\n"
                            "#EXTINF:-1,周杰伦 - 稻香\n稻香.mp3\n"
                            "#EXTINF:-1,周杰伦/费玉清 - 晴天\n晴天.mp3\n"));
        // The artist as every song's album artist.
        QCOMPARE(listed(tag_of(folder + u"/稻香.mp3"_qs).texts),
                 (QStringList{u"TALB=魔杰座"_qs, u"TIT2=稻香"_qs, u"TPE1=周杰伦"_qs,
                              u"TPE2=周杰伦"_qs}));
        QCOMPARE(listed(tag_of(folder + u"/晴天.mp3"_qs).texts),
                 (QStringList{u"TALB=叶惠美"_qs, u"TIT2=晴天"_qs, u"TPE1=周杰伦/费玉清"_qs,
                              u"TPE2=周杰伦"_qs}));
    }

    // A reply that lacks what is read names no folder and fetches nothing.
    void reply_lacking_what_is_read_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reply");
        const QString album = u"https://music.163.com/#/album?id=7"_qs;
        const QString artist = u"https://music.163.com/#/artist?id=7"_qs;
        QTest::newRow("album without tracks")
            << album << u"/api/album/7"_qs
            << u"{\"code\":200,\"songs\":[],\"album\":{\"name\":\"叶惠美\",\"artist\":{\"name\":\"周杰伦\"},\"songs\":[]}}"_qs;
        QTest::newRow("album without its name")
            << album << u"/api/album/7"_qs
            << u"{\"code\":200,\"songs\":[{\"name\":\"晴天\",\"id\":1}],\"album\":{\"artist\":{\"name\":\"周杰伦\"}}}"_qs;
        QTest::newRow("album without its artist")
            << album << u"/api/album/7"_qs
            << u"{\"code\":200,\"songs\":[{\"name\":\"晴天\",\"id\":1}],\"album\":{\"name\":\"叶惠美\",\"artist\":{\"name\":\"\"},\"artists\":[]}}"_qs;
        QTest::newRow("album track without its id")
            << album << u"/api/album/7"_qs
            << u"{\"songs\":[{\"name\":\"晴天\"}],\"album\":{\"name\":\"叶惠美\",\"artist\":{\"name\":\"周杰伦\"}}}"_qs;
        QTest::newRow("no such album") << album << u"/api/album/7"_qs << u"{\"code\":404}"_qs;
        QTest::newRow("artist without songs")
            << artist << u"/api/artist/7"_qs
            << u"{\"code\":200,\"artist\":{\"name\":\"周杰伦\"}}"_qs;
        QTest::newRow("artist without its name")
            << artist << u"/api/artist/7"_qs
            << u"{\"code\":200,\"artist\":{},\"hotSongs\":[{\"name\":\"晴天\",\"id\":1}]}"_qs;
    }

    void reply_lacking_what_is_read()
    {
        QFETCH(QString, link);
        QFETCH(QString, path);
        QFETCH(QString, reply);
        album_world world;
        world.music.server().Get(path.toStdString(), answer(reply.toStdString()));

        world.app.start_with(world.app.song_entry(), link);

        QCOMPARE(lookups(world.music).size(), std::size_t{1});
        QCOMPARE(world.app.status()->text(), invalid_id);
        QVERIFY(world.resolver.requests().empty());
        QCOMPARE(listing(world.here.save_folder()), QStringList{});
    }
};

QTEST_MAIN(album_artist_test)
#include "album_artist_test.moc"
