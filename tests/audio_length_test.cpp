// The length of a song's audio against its track's, end to end through the window: MPEG audio
// under half of a track of a minute or more (a preview, a body broken off early) fails its song,
// which gets no name and is asked for again by the next run.

#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/mpeg_frames.h"
#include "support/replies.h"
#include "support/test_world.h"

#include <QDir>
#include <QTest>

#include <map>
#include <string>

namespace {

// An ID3v2.3 tag of the service's, of 16 bytes of padding.
const std::string service_tag = std::string("ID3\x03\0\0\0\0\0\x10", 10) + std::string(16, '\0');

} // namespace

class audio_length_test : public QObject {
    Q_OBJECT

private slots:
    void a_preview_fails_its_song_and_is_asked_for_again()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", R"([{"name":"晴天","id":1,"dt":240000},)"
                                                         R"({"name":"预览","id":2,"dt":240000},)"
                                                         R"({"name":"短歌","id":3,"dt":50000}])")));
        // Frames of 24 ms: the whole 4:00, 0:30 of 4:00, and 0:20 of a track under a minute.
        const std::map<std::string, std::string> audio{
            {"1", mpeg_frames(mp3_32k_48k, 10'000)},
            {"2", mpeg_frames(mp3_32k_48k, 1250)},
            {"3", mpeg_frames(mp3_32k_48k, 834)},
        };
        resolver.server().Get("/API/wyy/api.php", [audio](const httplib::Request &request,
                                                          httplib::Response &response) {
            response.set_content(service_tag + audio.at(request.get_param_value("id")),
                                 "audio/mpeg");
        });
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(app.status()->toolTip(), u"预览.mp3：音频不完整（0:30，应为 4:00）"_qs);
        QCOMPARE(listing(folder), (QStringList{u"list.m3u8"_qs, u"晴天.mp3"_qs, u"短歌.mp3"_qs}));
        QCOMPARE(song_audio(folder + u"/晴天.mp3"_qs), QByteArray::fromStdString(audio.at("1")));
        QCOMPARE(song_audio(folder + u"/短歌.mp3"_qs), QByteArray::fromStdString(audio.at("3")));
        QVERIFY(!read_file(folder + u"/list.m3u8"_qs).contains("预览"));
        QCOMPARE(resolver_id_list(resolver), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
        const std::size_t before = resolver.requests().size();

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(resolver_id_list(resolver, before), QStringList{u"2"_qs});
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(listing(folder), (QStringList{u"list.m3u8"_qs, u"晴天.mp3"_qs, u"短歌.mp3"_qs}));
    }

    // Two encodes joined end to end, of 1:40 and 2:20, play 4:00 whatever the first one's Xing
    // header counts of its own frames.
    void joined_encodes_are_saved_whole()
    {
        test_world world;
        auto &[here, music, resolver, app] = world;
        music.server().Get(
            "/api/playlist/detail",
            answer(playlist_reply("小明", R"([{"name":"串烧","id":1,"dt":240000}])")));
        const std::string audio =
            xing_frame(mp3_32k_48k, "Xing", 32, 4167) + mpeg_frames(mp3_32k_48k, 4167) +
            xing_frame(mp3_32k_48k, "Info", 32, 5833) + mpeg_frames(mp3_32k_48k, 5833);
        resolver.server().Get("/API/wyy/api.php", answer(service_tag + audio, "audio/mpeg"));
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);

        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(song_audio(folder + u"/串烧.mp3"_qs), QByteArray::fromStdString(audio));
        QVERIFY(read_file(folder + u"/list.m3u8"_qs).contains("串烧.mp3"));
    }
};

QTEST_MAIN(audio_length_test)
#include "audio_length_test.moc"
