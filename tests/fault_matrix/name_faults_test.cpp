// Names from the service that must stay inside the save folder, and what is in the way of a song.

#include "fault_matrix.h"

namespace {

// A name as the service's reader takes it: a lone surrogate escape reads as "_".
std::string as_read(const QString &decoded)
{
    // Surrogates are copied in whole pairs, the inner ++i stepping over the low half, so a
    // character such as an emoji stays intact. Half a pair becomes "_": x, U+D800, y gives "x_y",
    // because y is no low half, and U+DC00 alone gives "_".
    QString kept;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded[i];
        if (c.isHighSurrogate() && i + 1 < decoded.size() && decoded[i + 1].isLowSurrogate()) {
            kept += c;
            kept += decoded[++i];
        } else {
            kept += c.isSurrogate() ? QChar(u'_') : c;
        }
    }
    return kept.toStdString();
}

} // namespace

// Each case drives the window against two local services and compares the complete tree of its
// scratch directory, so a stray file fails it just as a missing one does. A slot ending in _data
// fills the table for the slot named without that ending, which Qt Test runs once per row, with a
// new directory and new services.
class name_faults_test : public QObject {
    Q_OBJECT

private slots:

    // Names as JSON string text, used for a creator, a track and a song.
    void hostile_names_stay_inside_data()
    {
        // The text is pasted between quotes in the replies, so every row has to be valid inside a
        // JSON string. A doubled backslash in a raw literal is one backslash once decoded: a/b\\c/
        // stands for the name a/b\c/.
        QTest::addColumn<QByteArray>("json_name");
        QTest::newRow("separators") << QByteArray(R"(a/b\\c/)");
        QTest::newRow("traversal") << QByteArray(R"(..\\..\\x)");
        QTest::newRow("absolute") << QByteArray("/etc/passwd");
        QTest::newRow("dot") << QByteArray(".");
        QTest::newRow("dot dot") << QByteArray("..");
        QTest::newRow("only dots and spaces") << QByteArray(". . .");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("device name") << QByteArray("CON");
        QTest::newRow("device name, space, extension") << QByteArray("lpt1 .txt");
        QTest::newRow("controls") << QByteArray(R"(a\u0001b\nc\t\u007f)");
        // Six characters of escape, so the reply itself holds no zero byte; the NUL appears only
        // when the JSON is decoded.
        QTest::newRow("NUL character") << QByteArray(R"(a\u0000b)");
        QTest::newRow("1000 ASCII characters") << QByteArray(1000, 'a');
        // Three bytes a character in UTF-8, 3000 in all, so at most 85 of them fit into 255 bytes.
        QTest::newRow("1000 Chinese characters") << QString(1000, u'歌').toUtf8();
        QTest::newRow("lone high surrogate") << QByteArray(R"(x\ud800y)");
        QTest::newRow("lone low surrogate") << QByteArray(R"(\udc00)");
        QTest::newRow("Windows-refused characters") << QByteArray(R"(<>:\"|?*)");
    }

    void hostile_names_stay_inside()
    {
        QFETCH(QByteArray, json_name);

        scratch_directory here;
        fake_service music;
        fake_service resolver;
        const std::string name = json_name.toStdString();
        // The name goes in as it stands, without escaping it again, so that the program's own
        // reader meets the escapes of the row.
        music.server().Get("/api/playlist/detail",
                           answer(R"({"result":{"creator":{"nickname":")" + name +
                                  R"("},"tracks":[{"name":")" + name + R"(","id":1}]}})"));
        music.server().Get("/api/song/detail/",
                           answer(R"({"songs":[{"name":")" + name + R"("}]})"));
        serve_audio(resolver);
        app_under_test app(test_services(music, resolver));

        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
        // Runs in the same folder as the playlist before it. The tree is compared only after both,
        // so a song that disturbs the playlist's files shows too.
        app.start_with(app.song_entry(), u"5"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);

        // Exactly the creator's folder with the track inside, and the song beside it.
        const QString decoded =
            QJsonDocument::fromJson("[\"" + json_name + "\"]").array().at(0).toString();
        // toString() gives a null string when there is no string to read, as for a row that is not
        // valid JSON. Without this check the expected paths would be built from nothing.
        QVERIFY(!decoded.isNull());
        const std::string read = as_read(decoded);
        // A separator left in a name would add a level to the tree that the list of five entries
        // below lacks, so the comparison fails even though the expected names come from the same
        // functions.
        const QString folder = base + u'/' + qs(path_safe_name(read));
        // A track's name passes through cut_track_name() first and a single song's does not, so
        // the two files can differ in name for the same input.
        const QString track = folder + u'/' + qs(song_file_name(cut_track_name(read)));
        const QString song = base + u'/' + qs(song_file_name(read));
        // The reply names no playlist: its list is "_.m3u8".
        QStringList expected{base, folder, track, folder + u"/_.m3u8"_qs, song};
        expected.sort();
        QCOMPARE(tree(here.path()), expected);
        // The limit is in bytes, not characters. Checking the last part of each entry is enough,
        // as the folders are entries of their own.
        for (const QString &entry : expected)
            QVERIFY2(QFileInfo(entry).fileName().toUtf8().size() <= 255, qPrintable(entry));
        // The audio differs by id, so a track and a song that changed places would be noticed.
        QCOMPARE(song_audio(QDir(here.path()).filePath(track)),
                 QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(song_audio(QDir(here.path()).filePath(song)),
                 QByteArray::fromStdString(audio_for("5")));
    }

    // Different names that are the same once made safe: each song gets a file of its own.
    void names_that_collide_once_safe()
    {
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", R"([{"name":"a:b","id":1},)"
                                                         R"({"name":"a?b","id":2},)"
                                                         R"({"name":"a_b","id":3}])")));
        // Not needed by the playlist: this answers the lookup of check_next_run_saves() at the
        // end.
        music.server().Get("/api/song/detail/", answer(next_song));
        serve_audio(resolver);
        app_under_test app(test_services(music, resolver));

        app.start_with(app.playlist_entry(), u"77"_qs);

        // The list is in sorted order: "a_b (2).mp3" comes before "a_b.mp3" because a space sorts
        // before a dot.
        QCOMPARE(tree(here.path()),
                 (QStringList{base, base + u"/小明"_qs, base + u"/小明/a_b (2).mp3"_qs,
                              base + u"/小明/a_b (3).mp3"_qs, base + u"/小明/a_b.mp3"_qs,
                              base + u"/小明/list.m3u8"_qs}));
        const QDir folder(QDir(here.save_folder()).filePath(u"小明"_qs));
        // The plain name goes to the first track of the playlist and the numbers follow its order:
        // a:b is a_b, a?b is a_b (2), and a_b, though safe from the start, is a_b (3).
        QCOMPARE(song_audio(folder.filePath(u"a_b.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(song_audio(folder.filePath(u"a_b (2).mp3"_qs)),
                 QByteArray::fromStdString(audio_for("2")));
        QCOMPARE(song_audio(folder.filePath(u"a_b (3).mp3"_qs)),
                 QByteArray::fromStdString(audio_for("3")));
        // One request for each song, none repeated because of the shared name. This has to come
        // before check_next_run_saves(), which asks for song 9.
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "2", "3"}));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
        check_next_run_saves(app, here);
    }

    void fifty_megabyte_song_is_saved_whole()
    {
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        // The title depends on the id, so the run afterwards, of song 9, gets a file of its own.
        music.server().Get("/api/song/detail/", [](const httplib::Request &request,
                                                   httplib::Response &response) {
            response.set_content(
                request.get_param_value("id") == "5" ? R"({"songs":[{"name":"长"}]})" : next_song,
                "application/json");
        });
        // Every 4 bytes different, so a lost or repeated piece shows.
        auto audio = std::make_shared<std::string>(50 * mebibyte, '\0');
        // Each group holds its own offset. The offsets stay below 52,428,800 and so fit into the 4
        // bytes copied, which are the low ones on a little-endian machine.
        for (std::size_t i = 0; i < audio->size(); i += 4)
            std::memcpy(audio->data() + i, &i, 4);
        // The handler shares ownership of the audio, which therefore lasts as long as the server
        // may call it.
        resolver.server().Get("/API/wyy/api.php", [audio](const httplib::Request &request,
                                                          httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            response.set_content(id == "5" ? *audio : audio_for(id), "audio/mpeg");
        });
        app_under_test app(test_services(music, resolver));

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(tree(here.path()), (QStringList{base, base + u"/长.mp3"_qs}));
        const QByteArray saved = song_audio(QDir(here.save_folder()).filePath(u"长.mp3"_qs));
        QCOMPARE(saved.size(), qsizetype(audio->size()));
        // fromRawData() borrows the bytes instead of copying 50 MiB, so audio must outlive the
        // comparison.
        QVERIFY(saved == QByteArray::fromRawData(audio->data(), qsizetype(audio->size())));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
        check_next_run_saves(app, here);
    }

    // A link in place of a song's file is never written through: one to nowhere fails that song,
    // one to a file counts as that file, which is kept.
    void link_where_a_song_file_must_be_data()
    {
        QTest::addColumn<bool>("target_exists");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("saved"); // besides the link, in the creator's folder
        QTest::addColumn<QString>("status");
        QTest::newRow("link to nowhere")
            << false << QStringList{u"1"_qs, u"3"_qs} << QStringList{u"晴天.mp3"_qs, u"稻香.mp3"_qs}
            << u"下载完成，1 首失败"_qs;
        QTest::newRow("link to a file")
            << true << QStringList{u"1"_qs, u"3"_qs} << QStringList{u"晴天.mp3"_qs, u"稻香.mp3"_qs}
            << u"下载完成"_qs;
    }

    void link_where_a_song_file_must_be()
    {
        QFETCH(bool, target_exists);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, saved);
        QFETCH(QString, status);

        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        music.server().Get("/api/song/detail/", answer(next_song));
        serve_audio(resolver);
        // Beside the save folder but inside the scratch directory, so that tree() lists it if a
        // run creates it.
        const QString outside = QDir(here.path()).filePath(u"outside.mp3"_qs);
        if (target_exists)
            QVERIFY(write_file(outside, "outside bytes"));
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QVERIFY(QDir().mkpath(folder));
        // Put in place before the run, so the second track, 七里香, finds its name taken. A symbolic
        // link can be made whether or not its target exists.
        QVERIFY(QFile::link(outside, folder + u"/七里香.mp3"_qs));
        app_under_test app(test_services(music, resolver));

        app.start_with(app.playlist_entry(), u"77"_qs);

        QStringList expected{base, base + u"/小明"_qs, base + u"/小明/七里香.mp3"_qs,
                             base + u"/小明/list.m3u8"_qs};
        for (const QString &name : saved)
            expected << base + u"/小明/"_qs + name;
        if (target_exists)
            expected << u"outside.mp3"_qs;
        expected.sort();
        QCOMPARE(tree(here.path()), expected);
        // Replacing the link by a regular file would leave the same names in the tree, so its kind
        // is checked separately.
        QVERIFY(QFileInfo(folder + u"/七里香.mp3"_qs).isSymLink());
        // With no target, writing through the link would have created this file.
        QCOMPARE(read_file(outside), target_exists ? QByteArray("outside bytes") : "<missing>");
        // Song 2 is missing from both rows: the link is noticed before any audio is requested for
        // it.
        QCOMPARE(resolver_id_list(resolver), asked);
        QCOMPARE(app.status()->text(), status);
        check_idle(app);
        check_next_run_saves(app, here);
    }
};

QTEST_MAIN(name_faults_test)
#include "name_faults_test.moc"
