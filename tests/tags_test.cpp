// What a saved song carries besides its audio, end to end through the window: the tag made from
// the lookup's reply, read back by TagLib as a player reads it; the album's cover from an image
// host; the lyrics beside the song; and what the run does when the extras cannot be had.

#include "downloading/tags/id3v2_tag.h"
#include "downloading/tags/song_id_frame.h"
#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"
#include "support/song_tag_reading.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const std::string jpeg_a = "\xff\xd8\xff\xe0 cover of album a";
const std::string png_b = "\x89PNG\r\n\x1a\n cover of album b";

// The service's own tags around the audio: an ID3v2.4 tag before it, an ID3v1 tag after it.
std::string service_id3v2()
{
    std::string tag("ID3\x04\0\0\0\0\0\x07", 10);
    return tag + "TIT2xx\x01";
}

std::string service_id3v1()
{
    std::string tag = "TAG" + std::string(125, ' ');
    return tag;
}

// JSON written with ' for ", so that it reads as it is sent; no text here holds a '.
std::string json(std::string text)
{
    std::replace(text.begin(), text.end(), '\'', '"');
    return text;
}

// Song files by name in their folder, with the id whose audio they hold.
using songs = std::vector<std::pair<QString, std::string>>;

// The lyric requests the music service saw, by song id.
std::vector<std::string> lyric_ids(const fake_service &music)
{
    std::vector<std::string> ids;
    for (const auto &request : music.requests())
        if (request.path == "/api/song/lyric")
            ids.push_back(request.target);
    return ids;
}

std::string lyric_target(const std::string &id)
{
    return "/api/song/lyric?id=" + id + "&lv=-1&kv=-1&tv=-1";
}

// Three services and the window: the music service, the resolver and an image host.
struct tagged_world {
    tagged_world()
        : app(test_services(music, resolver))
    {
    }

    std::string image_origin() const { return images.endpoint().origin(); }
    QString playlist_folder() const { return QDir(here.save_folder()).filePath(u"小明"_qs); }

    scratch_directory here;
    fake_service music;
    fake_service resolver;
    fake_service images;
    app_under_test app;
};

// A playlist of two songs, 晴天 (1) and 稻香 (2), of one album whose cover is /a.jpg there.
std::string one_album_playlist(const std::string &image_origin)
{
    std::string tracks = "[";
    for (const auto &[name, id] : {std::pair{"晴天", "1"}, std::pair{"稻香", "2"}}) {
        if (tracks.size() > 1)
            tracks += ',';
        tracks += json("{'name':'") + name + json("','id':") + id;
        tracks += json(",'artists':[{'name':'周杰伦'}],'album':{'name':'叶惠美','picUrl':'");
        tracks += image_origin + json("/a.jpg'}}");
    }
    return playlist_reply("小明", tracks + "]");
}

// Each request a service saw, as "<path>: <its Accept-Encoding>".
QStringList codings_asked(const fake_service &service)
{
    QStringList asked;
    for (const auto &request : service.requests())
        asked << QString::fromStdString(request.path + ": " + request.accept_encoding);
    return asked;
}

const std::string lyric_with_translation = json(
    "{'code':200,'lrc':{'lyric':'[00:01.00]故事的小黄花\\n[00:05.50]从出生那年就飘着\\n'},"
    "'tlyric':{'lyric':'[00:01.00]little yellow flower\\n[00:05.50]floating since birth\\n'}}");

} // namespace

class tags_test : public QObject {
    Q_OBJECT

private slots:
    // Three songs of two albums: each file begins with Melvoran's tag, then the audio as served
    // less the service's own tags; each album's cover is asked for once; the lyrics lie beside
    // their song under its own name.
    void playlist_of_two_albums()
    {
        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        const std::string origin = world.image_origin();
        // The second album's address is plain http, as the service often gives it.
        const std::string tracks =
            json("[{'name':'晴天','id':1,'artists':[{'name':'周杰伦'}],"
                 "'album':{'name':'叶惠美','picUrl':'") +
            origin + json("/a.jpg','publishTime':1059580800000},'no':3,'disc':'1','dt':269000},") +
            json("{'name':'七里香/Live','id':2,'ar':[{'name':'周杰伦'},{'name':'费玉清'}],"
                 "'al':{'name':'七里香','picUrl':'http://") +
            origin.substr(8) + json("/b.png'},'no':1,'cd':'01','publishTime':1072886400000},") +
            json("{'name':'晴天','id':3,'artists':[{'name':'周杰伦'}],"
                 "'album':{'name':'叶惠美','picUrl':'") +
            origin + json("/a.jpg','publishTime':1059580800000},'no':0}]");
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", tracks)));
        music.server().Get(
            "/api/song/lyric", [](const httplib::Request &request, httplib::Response &response) {
                const std::string id = request.get_param_value("id");
                response.set_content(id == "1"   ? lyric_with_translation
                                     : id == "2" ? json("{'code':200,'nolyric':true}")
                                                 : json("{'code':200,'lrc':{'lyric':'[00:02.00]"
                                                        "雨下整夜\\r\\n'},'tlyric':{'lyric':''}}"),
                                     "application/json");
            });
        resolver.server().Get(
            "/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &response) {
                const std::string id = request.get_param_value("id");
                const std::string audio = audio_for(id);
                response.set_content(id == "1"   ? service_id3v2() + audio + service_id3v1()
                                     : id == "3" ? audio + service_id3v1()
                                                 : audio,
                                     "audio/mpeg");
            });
        images.server().Get("/a.jpg", answer(jpeg_a, "image/jpeg"));
        images.server().Get("/b.png", answer(png_b, "image/png"));

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        const QString folder = world.playlist_folder();
        QCOMPARE(listing(folder),
                 (QStringList{u"list.m3u8"_qs, u"七里香.mp3"_qs, u"晴天 (2).lrc"_qs,
                              u"晴天 (2).mp3"_qs, u"晴天.lrc"_qs, u"晴天.mp3"_qs}));

        const read_tag first = tag_of(folder + u"/晴天.mp3"_qs);
        QCOMPARE(first.version, 3);
        QVERIFY(first.all_utf16);
        QCOMPARE(listed(first.texts), listed(frame_texts{{"TIT2", "晴天"},
                                                         {"TPE1", "周杰伦"},
                                                         {"TALB", "叶惠美"},
                                                         {"TRCK", "3"},
                                                         {"TPOS", "1"},
                                                         {"TDRC", "2003"}}));
        // No album artist (TPE2): a playlist does not say it. The lyrics after the page, which a
        // later run must find within its reach, and before the cover.
        QCOMPARE(frame_ids(folder + u"/晴天.mp3"_qs),
                 (frames{"TIT2", "TPE1", "TALB", "TRCK", "TPOS", "TYER", "WOAS", "USLT", "APIC"}));
        // The same merged text as the .lrc's, time stamps kept.
        QCOMPARE(first.lyrics, std::optional<std::string>(
                                   "[00:01.00]故事的小黄花\n[00:01.00]little yellow flower\n"
                                   "[00:05.50]从出生那年就飘着\n[00:05.50]floating since birth\n"));
        QCOMPARE(first.lyrics_language, std::string("XXX"));
        QVERIFY(first.lyrics_utf16);
        QCOMPARE(first.page, std::string("https://music.163.com/song?id=1"));
        QCOMPARE(first.cover, jpeg_a);
        QCOMPARE(first.cover_mime, std::string("image/jpeg"));
        QVERIFY(first.front_cover);

        const read_tag second = tag_of(folder + u"/七里香.mp3"_qs);
        QCOMPARE(second.version, 3);
        QVERIFY(second.all_utf16);
        QCOMPARE(listed(second.texts), listed(frame_texts{{"TIT2", "七里香/Live"},
                                                          {"TPE1", "周杰伦/费玉清"},
                                                          {"TALB", "七里香"},
                                                          {"TRCK", "1"},
                                                          {"TPOS", "1"},
                                                          {"TDRC", "2004"}}));
        QCOMPARE(second.cover, png_b);
        QCOMPARE(second.cover_mime, std::string("image/png"));
        // An instrumental: the service's word that it has none, kept in an empty frame.
        QCOMPARE(second.lyrics, std::optional<std::string>(""));

        const read_tag third = tag_of(folder + u"/晴天 (2).mp3"_qs);
        QCOMPARE(listed(third.texts),
                 listed(frame_texts{
                     {"TIT2", "晴天"}, {"TPE1", "周杰伦"}, {"TALB", "叶惠美"}, {"TDRC", "2003"}}));
        QCOMPARE(third.cover, jpeg_a);
        QCOMPARE(frame_ids(folder + u"/晴天 (2).mp3"_qs),
                 (frames{"TIT2", "TPE1", "TALB", "TYER", "WOAS", "USLT", "APIC"}));
        QCOMPARE(third.lyrics, std::optional<std::string>("[00:02.00]雨下整夜\n"));
        QCOMPARE(third.page, std::string("https://music.163.com/song?id=3"));

        for (const auto &[name, id] :
             songs{{u"/晴天.mp3"_qs, "1"}, {u"/七里香.mp3"_qs, "2"}, {u"/晴天 (2).mp3"_qs, "3"}})
            QCOMPARE(song_audio(folder + name), QByteArray::fromStdString(audio_for(id)));

        std::vector<std::string> cover_targets;
        for (const auto &request : images.requests())
            cover_targets.push_back(request.target);
        // Each album's cover once; the two albums' songs ask at once, in any order.
        std::sort(cover_targets.begin(), cover_targets.end());
        QCOMPARE(cover_targets,
                 (std::vector<std::string>{"/a.jpg?param=500y500", "/b.png?param=500y500"}));

        // The header first, of what the service said of the song, so that a reader that loses
        // the line after the byte order mark loses none that is sung.
        QCOMPARE(read_file(folder + u"/晴天.lrc"_qs),
                 QByteArray("\xef\xbb\xbf[ti:晴天]\n[ar:周杰伦]\n[al:叶惠美]\n[length:4:29]\n"
                            "[00:01.00]故事的小黄花\n[00:01.00]little yellow flower\n"
                            "[00:05.50]从出生那年就飘着\n[00:05.50]floating since birth\n"));
        QCOMPARE(
            read_file(folder + u"/晴天 (2).lrc"_qs),
            QByteArray("\xef\xbb\xbf[ti:晴天]\n[ar:周杰伦]\n[al:叶惠美]\n[00:02.00]雨下整夜\n"));
        std::vector<std::string> lyrics_asked = lyric_ids(music);
        std::sort(lyrics_asked.begin(), lyrics_asked.end());
        QCOMPARE(lyrics_asked, (std::vector<std::string>{lyric_target("1"), lyric_target("2"),
                                                         lyric_target("3")}));
    }

    // A song looked up alone takes its tag from the song reply, in the newer shape, and keeps
    // the whole name there while its file name is made safe.
    void single_song_from_its_detail_reply()
    {
        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        music.server().Get(
            "/api/song/detail/",
            answer(json("{'code':200,'songs':[{'name':'晴天/Live','id':5,'ar':[{'name':'周杰伦'}],"
                        "'al':{'name':'地表最强','picUrl':'") +
                   world.image_origin() +
                   json("/c.jpg'},'no':2,'cd':'1/2','publishTime':1476806400000}]}")));
        music.server().Get("/api/song/lyric", answer(lyric_with_translation));
        serve_audio(resolver);
        images.server().Get("/c.jpg", answer(jpeg_a, "image/jpeg"));

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(listing(here.save_folder()),
                 (QStringList{u"晴天_Live.lrc"_qs, u"晴天_Live.mp3"_qs}));
        const read_tag tag = tag_of(here.save_folder() + u"/晴天_Live.mp3"_qs);
        QCOMPARE(listed(tag.texts), listed(frame_texts{{"TIT2", "晴天/Live"},
                                                       {"TPE1", "周杰伦"},
                                                       {"TALB", "地表最强"},
                                                       {"TRCK", "2"},
                                                       {"TPOS", "1/2"},
                                                       {"TDRC", "2016"}}));
        QCOMPARE(tag.cover, jpeg_a);
        QCOMPARE(tag.page, std::string("https://music.163.com/song?id=5"));
        QCOMPARE(song_audio(here.save_folder() + u"/晴天_Live.mp3"_qs),
                 QByteArray::fromStdString(audio_for("5")));
        QCOMPARE(lyric_ids(music), std::vector<std::string>{lyric_target("5")});
    }

    // An image host that fails in any way leaves the songs without a cover, saved all the same,
    // and is asked once for the album.
    void cover_that_cannot_be_had_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reachable");

        QTest::newRow("an HTML page") << 200 << QByteArray("<html>not here</html>") << true;
        QTest::newRow("a JPEG beside an error") << 404 << QByteArray("\xff\xd8\xff\xe0") << true;
        QTest::newRow("a JPEG beyond 2 MiB")
            << 200
            << QByteArray("\xff\xd8\xff\xe0").append(QByteArray(qsizetype{2} * 1024 * 1024, 'x'))
            << true;
        QTest::newRow("unreachable") << 0 << QByteArray() << false;
    }

    void cover_that_cannot_be_had()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reachable);

        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        std::string origin = world.image_origin();
        if (!reachable) {
            // A port nothing listens on any more.
            const auto gone = std::make_unique<fake_service>();
            origin = gone->endpoint().origin();
        }
        music.server().Get("/api/playlist/detail", answer(one_album_playlist(origin)));
        serve_audio(resolver);
        images.server().Get("/a.jpg", [&](const httplib::Request &, httplib::Response &response) {
            response.status = status;
            response.set_content(body.toStdString(), status == 200 ? "image/jpeg" : "text/html");
        });

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QVERIFY(app.status()->toolTip().isEmpty());
        for (const auto &[name, id] : songs{{u"/晴天.mp3"_qs, "1"}, {u"/稻香.mp3"_qs, "2"}}) {
            const read_tag tag = tag_of(world.playlist_folder() + name);
            QCOMPARE(tag.texts.at("TALB"), std::string("叶惠美"));
            QVERIFY(tag.cover.empty());
            QCOMPARE(song_audio(world.playlist_folder() + name),
                     QByteArray::fromStdString(audio_for(id)));
        }
        QCOMPARE(images.requests().size(), std::size_t(reachable ? 1 : 0));
    }

    // Five songs of five albums whose covers are at one image host that sends nothing: the four
    // songs in transfer at once each ask for their album's, and each gives up at the cover's
    // stall limit; the fifth, starting after, asks that host for nothing.
    void image_host_that_fails_is_asked_no_more()
    {
        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        std::string tracks = "[";
        for (int id = 1; id <= 5; ++id) {
            const std::string n = std::to_string(id);
            tracks += id > 1 ? "," : "";
            for (const std::string &piece :
                 {json("{'name':'song "), n, json("','id':"), n, json(",'album':{'name':'album "),
                  n, json("','picUrl':'"), world.image_origin(), std::string("/"), n,
                  json(".jpg'}}")})
                tracks += piece;
        }
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", tracks + "]")));
        serve_audio(resolver);
        std::atomic<bool> done{false};
        images.server().Get(R"(/\d\.jpg)",
                            [&](const httplib::Request &, httplib::Response &response) {
                                for (int i = 0; i < 1000 && !done; ++i)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                response.set_content("\xff\xd8\xff\xe0", "image/jpeg");
                            });

        app.start_with(app.playlist_entry(), u"77"_qs);
        done = true;

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(images.requests().size(), std::size_t{4});
        for (int id = 1; id <= 5; ++id) {
            const QString name =
                world.playlist_folder() + u"/song "_qs + QString::number(id) + u".mp3"_qs;
            QVERIFY(tag_of(name).cover.empty());
            QCOMPARE(song_audio(name), QByteArray::fromStdString(audio_for(std::to_string(id))));
        }
    }

    // Lyrics that the music service refuses are asked for again after the wait, three times a
    // song at most; lyrics that merely fail, or that the service has none of, are asked for
    // once. Either way every song is saved, and only the service's word that a song has none
    // goes into the tag, as an empty frame: lyrics refused or failed are asked for by the next
    // run.
    void lyrics_refused_or_failed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("asked");                         // of each song
        QTest::addColumn<std::optional<std::string>>("in_tag"); // USLT

        const std::optional<std::string> none;
        QTest::newRow("HTTP 429") << 429 << QByteArray("{}") << 3 << none;
        QTest::newRow("HTTP 503") << 503 << QByteArray("") << 3 << none;
        QTest::newRow("code 406") << 200
                                  << QByteArray::fromStdString(
                                         json("{'code':406,'msg':'操作频繁'}"))
                                  << 3 << none;
        QTest::newRow("code 405") << 200 << QByteArray::fromStdString(json("{'code':405}")) << 3
                                  << none;
        QTest::newRow("a server error") << 500 << QByteArray("oops") << 1 << none;
        QTest::newRow("not JSON") << 200 << QByteArray("<html></html>") << 1 << none;
        QTest::newRow("another code")
            << 200 << QByteArray::fromStdString(json("{'code':-1,'nolyric':true}")) << 1 << none;
        // Far beyond any song's lyrics: what the service sends there is no lyrics.
        QTest::newRow("a reply beyond the lyrics' limit")
            << 200
            << QByteArray::fromStdString(json("{'code':200,'lrc':{'lyric':'[00:01.00]") +
                                         std::string(std::size_t{600} << 10, 'a') + "\\n\"}}")
            << 1 << none;
        QTest::newRow("uncollected")
            << 200 << QByteArray::fromStdString(json("{'code':200,'uncollected':true}")) << 1
            << std::optional<std::string>("");
        QTest::newRow("only empty texts")
            << 200
            << QByteArray::fromStdString(
                   json("{'code':200,'lrc':{'lyric':' \\n'},'tlyric':{'lyric':''}}"))
            << 1 << std::optional<std::string>("");
    }

    void lyrics_refused_or_failed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, asked);
        QFETCH(std::optional<std::string>, in_tag);

        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        const QStringList names{u"晴天"_qs, u"七里香"_qs, u"稻香"_qs, u"夜曲"_qs,
                                u"说好的幸福呢"_qs};
        music.server().Get(
            "/api/playlist/detail",
            answer(playlist_reply("小明", json("[{'name':'晴天','id':1},{'name':'七里香','id':2},"
                                               "{'name':'稻香','id':3},{'name':'夜曲','id':4},"
                                               "{'name':'说好的幸福呢','id':5}]"))));
        music.server().Get("/api/song/lyric",
                           [&](const httplib::Request &, httplib::Response &response) {
                               response.status = status;
                               response.set_content(body.toStdString(), "application/json");
                           });
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(listing(world.playlist_folder()),
                 (QStringList{u"list.m3u8"_qs, u"七里香.mp3"_qs, u"夜曲.mp3"_qs, u"晴天.mp3"_qs,
                              u"稻香.mp3"_qs, u"说好的幸福呢.mp3"_qs}));
        std::vector<std::string> ids;
        for (const std::string &target : lyric_ids(music)) {
            const std::size_t id = target.find("id=") + 3;
            ids.push_back(target.substr(id, target.find('&', id) - id));
        }
        std::sort(ids.begin(), ids.end());
        std::vector<std::string> expected;
        for (const char *id : {"1", "2", "3", "4", "5"})
            expected.insert(expected.end(), static_cast<std::size_t>(asked), id);
        QCOMPARE(ids, expected);
        QCOMPARE(resolver.requests().size(), std::size_t{5});
        for (const QString &name : names)
            QCOMPARE(tag_of(world.playlist_folder() + u'/' + name + u".mp3"_qs).lyrics, in_tag);
    }

    // Songs and covers are asked for as they are, lookups and lyrics in any coding: while a song's
    // writer is full libcurl holds all that its reads decode to, which for a compressed song is
    // hundreds of MiB, and an image gains nothing. A host that compresses the audio whenever it
    // may has it saved whole all the same.
    void each_request_asks_for_its_own_coding()
    {
        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(one_album_playlist(world.image_origin())));
        music.server().Get("/api/song/lyric", answer(lyric_with_translation));
        resolver.server().Get(
            "/API/wyy/api.php", [](const httplib::Request &request, httplib::Response &response) {
                const std::string audio = audio_for(request.get_param_value("id"));
                if (request.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) {
                    response.set_content(audio, "audio/mpeg");
                    return;
                }
                response.set_header("Content-Encoding", "gzip");
                response.set_content(gzip_coded(audio), "audio/mpeg");
            });
        images.server().Get("/a.jpg", answer(jpeg_a, "image/jpeg"));

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        for (const auto &[name, id] : songs{{u"/晴天.mp3"_qs, "1"}, {u"/稻香.mp3"_qs, "2"}}) {
            QCOMPARE(song_audio(world.playlist_folder() + name),
                     QByteArray::fromStdString(audio_for(id)));
            QCOMPARE(tag_of(world.playlist_folder() + name).cover, jpeg_a);
        }
        QCOMPARE(codings_asked(resolver), QStringList(2, u"/API/wyy/api.php: identity"_qs));
        QCOMPARE(codings_asked(images), QStringList{u"/a.jpg: identity"_qs});
        const QStringList lookups_and_lyrics = codings_asked(music);
        QCOMPARE(lookups_and_lyrics.filter(u"/api/playlist/detail: "_qs).size(), 1);
        QCOMPARE(lookups_and_lyrics.filter(u"/api/song/lyric: "_qs).size(), 2);
        for (const QString &asked : lookups_and_lyrics)
            QVERIFY2(asked.contains(u"gzip"_qs), qPrintable(asked));
    }

    // A second run of the playlist finds every song there: nothing is asked for but the lookup,
    // neither audio nor cover nor lyrics, not even those of the instrumental (稻香), whose tag
    // holds the service's word that it has none; the files stay as the first run left them.
    void second_run_asks_for_nothing()
    {
        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        const std::string origin = world.image_origin();
        music.server().Get("/api/playlist/detail", answer(one_album_playlist(origin)));
        music.server().Get("/api/song/lyric",
                           [](const httplib::Request &request, httplib::Response &response) {
                               response.set_content(request.get_param_value("id") == "1"
                                                        ? lyric_with_translation
                                                        : json("{'code':200,'nolyric':true}"),
                                                    "application/json");
                           });
        serve_audio(resolver);
        images.server().Get("/a.jpg", answer(jpeg_a, "image/jpeg"));

        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        const QString folder = world.playlist_folder();
        QCOMPARE(listing(folder),
                 (QStringList{u"list.m3u8"_qs, u"晴天.lrc"_qs, u"晴天.mp3"_qs, u"稻香.mp3"_qs}));
        const QByteArray first_song = read_file(folder + u"/晴天.mp3"_qs);
        const QByteArray first_lyrics = read_file(folder + u"/晴天.lrc"_qs);
        const std::size_t music_before = music.requests().size();
        QCOMPARE(images.requests().size(), std::size_t{1});

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(music.requests().size(), music_before + 1);
        QCOMPARE(music.requests().back().path, std::string("/api/playlist/detail"));
        QCOMPARE(resolver.requests().size(), std::size_t{2});
        QCOMPARE(images.requests().size(), std::size_t{1});
        QCOMPARE(read_file(folder + u"/晴天.mp3"_qs), first_song);
        QCOMPARE(read_file(folder + u"/晴天.lrc"_qs), first_lyrics);
    }

    // The service's word that a song has none, when its tag could not take it (the answer came
    // after its first byte, or for a song on disk without a lyric frame), goes beside it as a
    // .lrc of the header alone, so that a second run of the playlist asks for nothing but its
    // lookup.
    void an_instrumental_answered_too_late_for_its_tag_is_asked_no_more_data()
    {
        QTest::addColumn<bool>("on_disk"); // without a lyric frame, before the first run
        QTest::addColumn<QByteArray>("answer_body");
        QTest::newRow("nolyric after its first byte")
            << false << QByteArray::fromStdString(json("{'code':200,'nolyric':true}"));
        QTest::newRow("uncollected after its first byte")
            << false << QByteArray::fromStdString(json("{'code':200,'uncollected':true}"));
        QTest::newRow("nolyric for a song on disk")
            << true << QByteArray::fromStdString(json("{'code':200,'nolyric':true}"));
    }
    void an_instrumental_answered_too_late_for_its_tag_is_asked_no_more()
    {
        QFETCH(bool, on_disk);
        QFETCH(QByteArray, answer_body);
        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        const QString song = world.playlist_folder() + u"/稻香.mp3"_qs;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", json("[{'name':'稻香','id':2}]"))));
        std::atomic<int> asked{0};
        music.server().Get("/api/song/lyric",
                           [&](const httplib::Request &, httplib::Response &response) {
                               // Refused first, so that the song has its tag before the answer.
                               if (++asked == 1 && !on_disk) {
                                   response.status = 429;
                                   response.set_header("Retry-After", "1");
                                   return;
                               }
                               response.set_content(answer_body.toStdString(), "application/json");
                           });
        serve_audio(resolver);
        if (on_disk) {
            song_tags tags;
            tags.page = song_page_address("2");
            QVERIFY(QDir().mkpath(world.playlist_folder()));
            QVERIFY(
                write_file(song, QByteArray::fromStdString(render_id3v2_3(tags) + audio_for("2"))));
        }

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(asked.load(), on_disk ? 1 : 2);
        QCOMPARE(tag_of(song).lyrics, std::optional<std::string>());
        QCOMPARE(read_file(world.playlist_folder() + u"/稻香.lrc"_qs),
                 QByteArray("\xef\xbb\xbf[ti:稻香]\n"));
        const std::size_t music_before = music.requests().size();
        const std::size_t audio_before = resolver.requests().size();

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(music.requests().size(), music_before + 1);
        QCOMPARE(music.requests().back().path, std::string("/api/playlist/detail"));
        QCOMPARE(resolver.requests().size(), audio_before);
    }

    // A lyric request that waits after a refusal holds up no song: the song is saved and named
    // meanwhile, without lyrics in its tag, and its .lrc comes once its lyrics do.
    void lyrics_waiting_after_a_refusal_hold_up_no_song()
    {
        tagged_world world;
        auto &[here, music, resolver, images, app] = world;
        const QString song = world.playlist_folder() + u"/晴天.mp3"_qs;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", json("[{'name':'晴天','id':1}]"))));
        std::atomic<int> asked{0};
        std::atomic<bool> named_before_asked_again{false};
        music.server().Get("/api/song/lyric",
                           [&](const httplib::Request &, httplib::Response &response) {
                               if (++asked == 1) {
                                   response.status = 429;
                                   response.set_header("Retry-After", "1");
                                   return;
                               }
                               named_before_asked_again = QFile::exists(song);
                               response.set_content(lyric_with_translation, "application/json");
                           });
        serve_audio(resolver);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(asked.load(), 2);
        QVERIFY(named_before_asked_again);
        QCOMPARE(tag_of(song).lyrics, std::optional<std::string>());
        QVERIFY(read_file(world.playlist_folder() + u"/晴天.lrc"_qs)
                    .endsWith("[00:05.50]floating since birth\n"));
        QCOMPARE(song_audio(song), QByteArray::fromStdString(audio_for("1")));
    }
};

QTEST_MAIN(tags_test)
#include "tags_test.moc"
