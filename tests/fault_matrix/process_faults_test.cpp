// Faults confined to a child process that runs the real window: a full disk, signals, a kill.

#include "fault_matrix.h"

#include <zlib.h>

namespace {

// The window in a child process, running the given runs against the two services.
void start_window(QProcess &child, const scratch_directory &here, const fake_service &music,
                  const fake_service &resolver, const QStringList &runs)
{
    child.setWorkingDirectory(here.path());
    child.start(QStringLiteral(WINDOW_RUNS),
                QStringList{QString::number(music.endpoint().port),
                            QString::number(resolver.endpoint().port),
                            QString::fromStdString(test_cert("ca.pem"))} +
                    runs);
}

// The playlist reply, padded inside the creator's nickname to this many bytes of JSON, as a
// gzip stream of about a thousandth of that.
std::string compressed_playlist(std::size_t json_bytes)
{
    const std::string head = R"({"code":200,"result":{"creator":{"nickname":")";
    const std::string tail = R"("},"tracks":[{"name":"晴天","id":1}]}})";
    z_stream zip{};
    if (deflateInit2(&zip, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib refused its settings");
    std::string out;
    std::string piece(mebibyte, 'a');
    std::string room(mebibyte, '\0');
    const auto feed = [&](std::string text, int flush) {
        zip.next_in = reinterpret_cast<Bytef *>(text.data());
        zip.avail_in = static_cast<uInt>(text.size());
        do {
            zip.next_out = reinterpret_cast<Bytef *>(room.data());
            zip.avail_out = static_cast<uInt>(room.size());
            deflate(&zip, flush);
            out.append(room.data(), room.size() - zip.avail_out);
        } while (zip.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (std::size_t sent = head.size() + tail.size(); sent < json_bytes; sent += piece.size())
        feed(piece, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&zip);
    return out;
}

} // namespace

class process_faults_test : public QObject {
    Q_OBJECT

private slots:
    // Runs in a child process: one whose files may grow to 1 MiB only, so that write() fails as
    // on a full disk, and one that, like the program and unlike the test process with its fake
    // services, does not ignore SIGPIPE.
    void fault_in_a_process_of_its_own_data()
    {
        QTest::addColumn<bool>("small_files");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("tries"); // of the second song
        QTest::newRow("disk that fills mid-write")
            << true << u"cannot write"_qs << u"下载中断：无法写入 网易云音乐/小明"_qs << 1;
        QTest::newRow("connection reset, SIGPIPE not ignored")
            << false << u"Connection reset by peer"_qs << u"下载中断：传输中断"_qs << 3;
    }

    void fault_in_a_process_of_its_own()
    {
        QFETCH(bool, small_files);
        QFETCH(QString, reason);
        QFETCH(QString, status);
        QFETCH(int, tries);

        constexpr rlim_t file_limit = rlim_t{1024} * 1024;
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        music.server().Get("/api/song/detail/", answer(R"({"songs":[{"name":"小"}]})"));
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &request, httplib::Response &response) {
                const std::string id = request.get_param_value("id");
                if (id != "2") {
                    response.set_content(audio_for(id), "audio/mpeg");
                } else if (small_files) {
                    response.set_content(std::string(2 * file_limit, 'x'), "audio/mpeg");
                } else {
                    reset_mid_body(request, response);
                }
            });

        QProcess child;
        child.setChildProcessModifier([small_files] {
            ::signal(SIGPIPE, SIG_DFL);
            if (small_files) {
                // Ignored, SIGXFSZ no longer kills the process and write() fails with EFBIG.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{file_limit, file_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
        start_window(child, here, music, resolver, {u"playlist:77"_qs, u"song:5"_qs});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // The playlist stops at its second song; the next run saves again.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).split(u'\n'),
                 (QStringList{u"开始\t\t\t"_qs + status, u"开始\t\t\t下载完成"_qs, QString()}));
        QVERIFY2(err.contains("run stopped") && err.contains(reason.toUtf8()), err.constData());
        // 晴天 and 稻香, in transfer beside the song that stopped the run, are there whole or
        // not at all.
        QStringList files{base, base + u"/小.mp3"_qs, base + u"/小明"_qs};
        for (const auto &[name, id] :
             {std::pair{u"/小明/晴天.mp3"_qs, "1"}, std::pair{u"/小明/稻香.mp3"_qs, "3"}}) {
            if (!tree(here.path()).contains(base + name))
                continue;
            files << base + name;
            QCOMPARE(song_audio(here.save_folder() + name),
                     QByteArray::fromStdString(audio_for(id)));
        }
        files.sort();
        QCOMPARE(tree(here.path()), files);
        std::vector<std::string> asked = resolver_ids(resolver);
        std::erase(asked, "3");
        std::vector<std::string> expected{"1"};
        expected.insert(expected.end(), static_cast<std::size_t>(tries), "2");
        expected.emplace_back("5");
        QCOMPARE(asked, expected);
    }

    // A kill at any moment leaves only whole songs: a song in transfer has no name in the folder
    // while it is written, so nothing of the four in transfer is left but those named, whole.
    void kill_leaves_only_whole_songs_data()
    {
        QTest::addColumn<bool>("streaming");
        QTest::newRow("mid-transfer, the peer silent") << false;
        QTest::newRow("mid-write, the peer sending at full speed") << true;
    }

    void kill_leaves_only_whole_songs()
    {
        QFETCH(bool, streaming);

        std::atomic<bool> halfway{false};
        std::atomic<bool> done{false};
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        // Four in transfer at once: two small songs, two long ones that are cut by the kill.
        music.server().Get(
            "/api/playlist/detail",
            answer(playlist_reply("小明", R"([{"name":"晴天","id":1},{"name":"七里香","id":2},)"
                                          R"({"name":"稻香","id":3},{"name":"夜曲","id":4}])")));
        resolver.server().Get("/API/wyy/api.php", [&](const httplib::Request &request,
                                                      httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            if (id != "2" && id != "4") {
                response.set_content(audio_for(id), "audio/mpeg");
                return;
            }
            const std::size_t length = (streaming ? 512 : 2) * mebibyte;
            response.set_content_provider(
                length, "audio/mpeg", [&, length](size_t offset, size_t, httplib::DataSink &sink) {
                    const std::string piece(64 * std::size_t{1024}, 'x');
                    if (offset >= length / 4)
                        halfway = true;
                    if (offset >= length / 4 && !streaming) {
                        for (int i = 0; i < 1000 && !done; ++i)
                            std::this_thread::sleep_for(10ms);
                        return false;
                    }
                    return !done && sink.write(piece.data(), piece.size());
                });
        });

        QProcess child;
        start_window(child, here, music, resolver, {u"playlist:77"_qs});
        // 晴天, beside it in transfer, is named by then.
        const QString first = QDir(here.save_folder()).filePath(u"小明/晴天.mp3"_qs);
        for (int i = 0; i < 3000 && !(halfway && QFile::exists(first)); ++i)
            std::this_thread::sleep_for(10ms);
        QVERIFY(halfway);
        QVERIFY(QFile::exists(first));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        done = true;

        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The songs beside it in transfer are whole when they have their names.
        QStringList files{base, base + u"/小明"_qs, base + u"/小明/晴天.mp3"_qs};
        if (tree(here.path()).contains(base + u"/小明/稻香.mp3"_qs)) {
            files << base + u"/小明/稻香.mp3"_qs;
            QCOMPARE(song_audio(QDir(here.save_folder()).filePath(u"小明/稻香.mp3"_qs)),
                     QByteArray::fromStdString(audio_for("3")));
        }
        files.sort();
        QCOMPARE(tree(here.path()), files);
        QCOMPARE(song_audio(QDir(here.save_folder()).filePath(u"小明/晴天.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("1")));
    }

    // A playlist reply of a few MB on the wire that inflates to 1000 MiB of JSON: parsed whole it
    // would take ten times that in memory. The lookup gives up at its limit.
    void compressed_lookup_reply_beyond_the_limit()
    {
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        serve_audio(resolver);
        const std::string bomb = compressed_playlist(1000 * mebibyte);
        music.server().Get("/api/playlist/detail",
                           [&bomb](const httplib::Request &, httplib::Response &response) {
                               response.set_header("Content-Encoding", "gzip");
                               // A type the server would not compress again.
                               response.set_content(bomb, "application/octet-stream");
                           });

        QProcess child;
        start_window(child, here, music, resolver, {u"playlist:77"_qs});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(err.contains("reply larger than 67108864 bytes"), err.constData());
        const qsizetype at = err.indexOf("peak resident: ");
        QVERIFY2(at >= 0, err.constData());
        const qint64 peak_kib = err.mid(at).split(' ').at(2).toLongLong();
        std::cerr << "peak resident of the window: " << peak_kib << " KiB, reply " << bomb.size()
                  << " bytes compressed\n";
        // The 64 MiB that the limit lets in and the program, a sanitizer's overhead included: far
        // from the 10 GiB the whole reply took.
        QVERIFY2(peak_kib < qint64{2} * 1024 * 1024, QByteArray::number(peak_kib));
        // Stopped at the lookup: no folder made, no song asked for.
        QVERIFY(tree(here.path()).isEmpty());
        QVERIFY(resolver.requests().empty());
    }
};

QTEST_MAIN(process_faults_test)
#include "process_faults_test.moc"
