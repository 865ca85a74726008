// Faults confined to a child process that runs the real window: a full disk, signals, a kill.

#include "fault_matrix.h"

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
        QTest::newRow("disk that fills mid-write") << true << u"cannot write"_qs;
        QTest::newRow("connection reset, SIGPIPE not ignored")
            << false << u"Connection reset by peer"_qs;
    }

    void fault_in_a_process_of_its_own()
    {
        QFETCH(bool, small_files);
        QFETCH(QString, reason);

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
        child.setWorkingDirectory(here.path());
        child.setChildProcessModifier([small_files] {
            ::signal(SIGPIPE, SIG_DFL);
            if (small_files) {
                // Ignored, SIGXFSZ no longer kills the process and write() fails with EFBIG.
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{file_limit, file_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
        child.start(QStringLiteral(WINDOW_RUNS),
                    {QString::number(music.endpoint().port),
                     QString::number(resolver.endpoint().port),
                     QString::fromStdString(test_cert("ca.pem")), u"playlist:77"_qs, u"song:5"_qs});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // The playlist stops at its second song; the next run saves again.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).split(u'\n'),
                 (QStringList{u"开始\t\t\t七里香.mp3"_qs, u"开始\t\t\t下载完成"_qs, QString()}));
        QVERIFY2(err.contains("run stopped") && err.contains(reason.toUtf8()), err.constData());
        QCOMPARE(tree(here.path()), (QStringList{base, base + u"/小.mp3"_qs, base + u"/小明"_qs,
                                                 base + u"/小明/晴天.mp3"_qs}));
        QCOMPARE(read_file(QDir(here.save_folder()).filePath(u"小明/晴天.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "2", "5"}));
    }
};

QTEST_MAIN(process_faults_test)
#include "process_faults_test.moc"
