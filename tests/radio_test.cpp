// A radio (电台) by its link, end to end through the window: its programs page after page,
// oldest first, each named by its episode, tagged as a show's and fetched by its main track, with
// no lyrics asked; its list; a rerun that asks for nothing but the pages; a program by its own
// link; a paid radio's clip failed with its reason.

#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/mpeg_frames.h"
#include "support/radio_replies.h"
#include "support/replies.h"
#include "support/song_tag_reading.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

namespace {

const std::string cover_bytes = "\xff\xd8\xff\xe0 cover of program 9001";
const std::string radio_picture_bytes = "\xff\xd8\xff\xe0 picture of radio 77";

// The music service, the resolver, an image host of the covers, and the window on the resolver
// or, without it, on the songs' media addresses; the radio 夜读 of five programs.
struct radio_world {
    explicit radio_world(bool with_resolver)
        : app(with_resolver ? test_services(music, resolver) : test_services(music))
    {
        images.server().Get("/p1.jpg", answer(cover_bytes, "image/jpeg"));
        images.server().Get("/radio.jpg", answer(radio_picture_bytes, "image/jpeg"));
        // Without a resolver the audio is the media address's, on the music service.
        music.server().Get("/song/media/outer/url",
                           [](const httplib::Request &request, httplib::Response &response) {
                               std::string id = request.get_param_value("id");
                               id.erase(id.find(".mp3"));
                               response.set_content(audio_for(id), "audio/mpeg");
                           });
        radio.pic_url = images.endpoint().origin() + "/radio.jpg";
        programs = {
            episode(9001, "第一期", 1, 501),
            episode(9002, "第二期", 2, 502),
            episode(9003, "第三期", 3, 503),
            // No number of its own: its place in the radio counts.
            episode(9004, "番外", std::nullopt, 504),
            episode(9005, "第五期", 5, 505),
        };
        programs[0].cover_url = images.endpoint().origin() + "/p1.jpg";
        programs[0].description = "Show notes\nline two";
    }

    QString radio_folder() const { return QDir(here.save_folder()).filePath(u"主播 - 夜读"_qs); }

    scratch_directory here;
    fake_service music;
    fake_service resolver;
    fake_service images;
    app_under_test app;
    fake_radio radio;
    std::vector<fake_program> programs;
};

// The requests a service saw from the `before`-th on, as sent.
QStringList targets(const fake_service &service, std::size_t before = 0)
{
    QStringList seen;
    const auto requests = service.requests();
    for (std::size_t at = before; at < requests.size(); ++at)
        seen << QString::fromStdString(requests[at].target);
    return seen;
}

// Only those of one path.
QStringList targets_of(const fake_service &service, const std::string &path, std::size_t before = 0)
{
    QStringList seen;
    const auto requests = service.requests();
    for (std::size_t at = before; at < requests.size(); ++at)
        if (requests[at].path == path)
            seen << QString::fromStdString(requests[at].target);
    return seen;
}

QStringList radio_pages(std::initializer_list<int> offsets)
{
    QStringList pages;
    for (const int offset : offsets)
        pages << u"/api/dj/program/byradio?radioId=77&limit=500&offset="_qs +
                     QString::number(offset) + u"&asc=true"_qs;
    return pages;
}

// Frame ids as texts, which a failed comparison shows.
QStringList listed(const frames &ids)
{
    QStringList texts;
    for (const std::string &id : ids)
        texts << QString::fromStdString(id);
    return texts;
}

// The ids whose audio was asked for, of the resolver's requests or the media addresses'.
QStringList audio_ids(const radio_world &world, bool with_resolver, std::size_t before = 0)
{
    if (with_resolver)
        return resolver_id_list(world.resolver, before);
    QStringList ids;
    for (const QString &target : targets_of(world.music, "/song/media/outer/url", before))
        ids << target.section(u'=', 1).section(u'.', 0, 0);
    ids.sort();
    return ids;
}

// The list of a radio's programs, oldest first.
QByteArray radio_list(const QStringList &programs)
{
    QByteArray list = "#EXTM3U\n#PLAYLIST:夜读\n#MELVORAN:radio=77\n";
    for (const QString &name : programs)
        list += "#EXTINF:2400,主播 - " + name.section(u" - "_qs, 1).toUtf8() + "\n" +
                name.toUtf8() + ".mp3\n";
    return list;
}

const QStringList first_five{u"001 - 第一期"_qs, u"002 - 第二期"_qs, u"003 - 第三期"_qs,
                             u"004 - 番外"_qs, u"005 - 第五期"_qs};

} // namespace

class radio_test : public QObject {
    Q_OBJECT

private slots:
    void a_radio_of_several_pages_oldest_first_data()
    {
        QTest::addColumn<bool>("with_resolver");
        QTest::newRow("the resolver's audio") << true;
        QTest::newRow("the media address's") << false;
    }
    void a_radio_of_several_pages_oldest_first()
    {
        QFETCH(bool, with_resolver);
        radio_world world(with_resolver);
        auto &[here, music, resolver, images, app, radio, programs] = world;
        // Two a page, as the service would give 500: five programs are three pages.
        serve_radio(music.server(), radio, programs, 2);
        serve_audio(resolver);
        QStringList shown;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { shown << world.app.status()->text(); });
        sampler.start(0);

        app.start_with(app.song_entry(), u"https://music.163.com/#/djradio?id=77"_qs);
        sampler.stop();

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QVERIFY2(shown.contains(u"主播 的电台《夜读》"_qs), qPrintable(shown.join(u" | "_qs)));
        QCOMPARE(targets_of(music, "/api/dj/program/byradio"), radio_pages({0, 2, 4}));
        // Programs have no lyrics: none are asked for, none lie beside them.
        QCOMPARE(targets_of(music, "/api/song/lyric"), QStringList{});
        QCOMPARE(audio_ids(world, with_resolver),
                 (QStringList{u"501"_qs, u"502"_qs, u"503"_qs, u"504"_qs, u"505"_qs}));
        const QString folder = world.radio_folder();
        QStringList files;
        for (const QString &name : first_five)
            files << name + u".mp3"_qs;
        QCOMPARE(listing(folder), QStringList(files) << u"夜读.m3u8"_qs);
        QCOMPARE(song_audio(folder + u"/001 - 第一期.mp3"_qs),
                 QByteArray::fromStdString(audio_for("501")));
        QCOMPARE(song_audio(folder + u"/004 - 番外.mp3"_qs),
                 QByteArray::fromStdString(audio_for("504")));
        QCOMPARE(read_file(folder + u"/夜读.m3u8"_qs), radio_list(first_five));

        const read_tag first = tag_of(folder + u"/001 - 第一期.mp3"_qs);
        QCOMPARE(listed(first.texts),
                 (QStringList{u"TALB=夜读"_qs, u"TCON=Podcast"_qs, u"TDRC=2021"_qs,
                              u"TIT2=第一期"_qs, u"TPE1=主播"_qs, u"TPE2=主播"_qs, u"TRCK=1"_qs}));
        // The year as the tag holds it, of the program's day in China.
        QStringList frames_held = listed(frame_ids(folder + u"/001 - 第一期.mp3"_qs));
        frames_held.sort();
        QCOMPARE(frames_held,
                 (QStringList{u"APIC"_qs, u"COMM"_qs, u"TALB"_qs, u"TCON"_qs, u"TIT2"_qs,
                              u"TPE1"_qs, u"TPE2"_qs, u"TRCK"_qs, u"TYER"_qs, u"WOAS"_qs}));
        QCOMPARE(first.comment.value_or("<none>"), std::string("Show notes\nline two"));
        QCOMPARE(first.cover, cover_bytes);
        QCOMPARE(first.page, std::string("https://music.163.com/program?id=9001"));
        QVERIFY(!first.lyrics);
        // Without a cover of its own, the radio's picture.
        const read_tag second = tag_of(folder + u"/002 - 第二期.mp3"_qs);
        QCOMPARE(second.cover, radio_picture_bytes);
        QCOMPARE(second.page, std::string("https://music.163.com/program?id=9002"));
        QCOMPARE(second.texts.at("TRCK"), std::string("2"));
    }

    // The pages end when the service says no more follow, when the count is had, or at an empty
    // page whatever the service says, so that no reply keeps the run asking.
    void the_pages_end_data()
    {
        QTest::addColumn<bool>("always_more");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("no more") << false << 5 << radio_pages({0, 2, 4});
        QTest::newRow("more to the end, the count had") << true << 5 << radio_pages({0, 2, 4});
        QTest::newRow("more and a count past the programs")
            << true << 9 << radio_pages({0, 2, 4, 5});
    }
    void the_pages_end()
    {
        QFETCH(bool, always_more);
        QFETCH(int, count);
        QFETCH(QStringList, pages);
        radio_world world(true);
        auto &[here, music, resolver, images, app, radio, programs] = world;
        music.server().Get(
            "/api/dj/program/byradio", [&world, always_more, count](const httplib::Request &request,
                                                                    httplib::Response &response) {
                const std::vector<fake_program> &all = world.programs;
                const std::size_t offset = std::min(query_number(request, "offset", 0), all.size());
                const std::size_t end = std::min(offset + 2, all.size());
                response.set_content(
                    radio_programs_page({all.begin() + static_cast<std::ptrdiff_t>(offset),
                                         all.begin() + static_cast<std::ptrdiff_t>(end)},
                                        world.radio, static_cast<std::size_t>(count),
                                        always_more || end < all.size()),
                    "application/json");
            });
        serve_audio(resolver);

        app.start_with(app.song_entry(), u"https://music.163.com/#/djradio?id=77"_qs);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(targets_of(music, "/api/dj/program/byradio"), pages);
        QCOMPARE(listing(world.radio_folder()).size(), 6);
    }

    // A radio of no programs yet is named by its own reply, and saves nothing.
    void a_radio_without_programs()
    {
        radio_world world(true);
        auto &[here, music, resolver, images, app, radio, programs] = world;
        programs.clear();
        serve_radio(music.server(), radio, programs, 2);
        music.server().Get("/api/djradio/get", answer(radio_reply(radio)));

        app.start_with(app.song_entry(), u"https://music.163.com/#/djradio?id=77"_qs);

        // As an empty playlist's run, it ends on its name.
        QCOMPARE(app.status()->text(), u"主播 的电台《夜读》"_qs);
        QCOMPARE(targets(music), QStringList(radio_pages({0})) << u"/api/djradio/get?id=77"_qs);
        QCOMPARE(resolver.requests().size(), std::size_t{0});
    }

    // A rerun asks for the pages alone, finding every program by its tag, one renamed too; a
    // program added since is saved under its number.
    void a_rerun_asks_only_for_the_pages_data()
    {
        QTest::addColumn<bool>("with_resolver");
        QTest::newRow("the resolver's audio") << true;
        QTest::newRow("the media address's") << false;
    }
    void a_rerun_asks_only_for_the_pages()
    {
        QFETCH(bool, with_resolver);
        radio_world world(with_resolver);
        auto &[here, music, resolver, images, app, radio, programs] = world;
        serve_radio(music.server(), radio, programs, 2);
        serve_audio(resolver);
        const QString link = u"https://music.163.com/#/djradio?id=77"_qs;
        app.start_with(app.song_entry(), link);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        const QString folder = world.radio_folder();
        QVERIFY(QFile::rename(folder + u"/003 - 第三期.mp3"_qs, folder + u"/三.mp3"_qs));
        const std::size_t music_before = music.requests().size();
        const std::size_t resolver_before = resolver.requests().size();
        const std::size_t images_before = images.requests().size();

        app.start_with(app.song_entry(), link);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(targets(music, music_before), radio_pages({0, 2, 4}));
        QCOMPARE(targets(resolver, resolver_before), QStringList{});
        QCOMPARE(targets(images, images_before), QStringList{});
        QCOMPARE(listing(folder),
                 (QStringList{u"001 - 第一期.mp3"_qs, u"002 - 第二期.mp3"_qs, u"004 - 番外.mp3"_qs,
                              u"005 - 第五期.mp3"_qs, u"三.mp3"_qs, u"夜读.m3u8"_qs}));

        programs.push_back(episode(9006, "第六期", 6, 506));
        const std::size_t music_later = music.requests().size();
        const std::size_t resolver_later = resolver.requests().size();

        app.start_with(app.song_entry(), link);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(targets_of(music, "/api/dj/program/byradio", music_later), radio_pages({0, 2, 4}));
        QCOMPARE(audio_ids(world, with_resolver, with_resolver ? resolver_later : music_later),
                 QStringList{u"506"_qs});
        QCOMPARE(song_audio(folder + u"/006 - 第六期.mp3"_qs),
                 QByteArray::fromStdString(audio_for("506")));
        QVERIFY(read_file(folder + u"/夜读.m3u8"_qs).endsWith("006 - 第六期.mp3\n"));
    }

    // One program by its link, in either entry: into its radio's folder under its number, with
    // no list, which would stand for the whole radio.
    void a_program_by_its_link_data()
    {
        QTest::addColumn<bool>("in_song_entry");
        QTest::addColumn<QString>("link");
        QTest::newRow("the song entry") << true << u"https://music.163.com/#/program?id=9003"_qs;
        QTest::newRow("the playlist entry")
            << false
            << u"分享主播的节目《第三期》: http://music.163.com/program/9003/?userid=9 (来自@网易云音乐)"_qs;
    }
    void a_program_by_its_link()
    {
        QFETCH(bool, in_song_entry);
        QFETCH(QString, link);
        radio_world world(true);
        auto &[here, music, resolver, images, app, radio, programs] = world;
        serve_radio(music.server(), radio, programs, 2);
        serve_audio(resolver);

        // Pasted: inserted at the cursor as a paste is.
        QLineEdit *entry = in_song_entry ? app.song_entry() : app.playlist_entry();
        entry->insert(link);
        QTest::keyClick(entry, Qt::Key_Return);

        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        QCOMPARE(targets(music), QStringList{u"/api/dj/program/detail?id=9003"_qs});
        QCOMPARE(resolver_id_list(resolver), QStringList{u"503"_qs});
        QCOMPARE(tree(here.save_folder()),
                 (QStringList{u"主播 - 夜读"_qs, u"主播 - 夜读/003 - 第三期.mp3"_qs}));
        const read_tag tag = tag_of(world.radio_folder() + u"/003 - 第三期.mp3"_qs);
        QCOMPARE(tag.texts.at("TIT2"), std::string("第三期"));
        QCOMPARE(tag.texts.at("TRCK"), std::string("3"));
        QCOMPARE(tag.page, std::string("https://music.163.com/program?id=9003"));
    }

    // A program whose audio comes as a clip of 30 s of its 40 minutes fails: a paid radio's with
    // the reason the radio gives, a free one's as any song's that came short. Its free program,
    // whole, is saved.
    void a_clip_fails_its_program_data()
    {
        QTest::addColumn<int>("fee_type");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a paid radio") << 2 << u"付费节目（只能试听）"_qs;
        QTest::newRow("a free radio") << 0 << u"音频不完整（0:30，应为 40:00）"_qs;
    }
    void a_clip_fails_its_program()
    {
        QFETCH(int, fee_type);
        QFETCH(QString, reason);
        radio_world world(true);
        auto &[here, music, resolver, images, app, radio, programs] = world;
        radio = {78, "相声课", "师傅", "", fee_type};
        programs = {episode(9101, "试听课", 1, 601, 120'000), episode(9102, "第一课", 2, 602)};
        serve_radio(music.server(), radio, programs, 2);
        // Frames of 24 ms: the free program's 2:00 whole, the paid one's 0:30 of 40:00.
        const std::map<std::string, std::string> audio{
            {"601", mpeg_frames(mp3_32k_48k, 5000)},
            {"602", mpeg_frames(mp3_32k_48k, 1250)},
        };
        resolver.server().Get("/API/wyy/api.php", [audio](const httplib::Request &request,
                                                          httplib::Response &response) {
            response.set_content(audio.at(request.get_param_value("id")), "audio/mpeg");
        });

        app.start_with(app.song_entry(), u"https://music.163.com/#/djradio?id=78"_qs);

        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(app.status()->toolTip(), u"002 - 第一课.mp3："_qs + reason);
        const QString folder = QDir(here.save_folder()).filePath(u"师傅 - 相声课"_qs);
        QCOMPARE(listing(folder), (QStringList{u"001 - 试听课.mp3"_qs, u"相声课.m3u8"_qs}));
        QCOMPARE(song_audio(folder + u"/001 - 试听课.mp3"_qs),
                 QByteArray::fromStdString(audio.at("601")));
    }
};

QTEST_MAIN(radio_test)
#include "radio_test.moc"
