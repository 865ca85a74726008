// Faults of the network and of the services' transfers: those every song would meet stop the run
// where they happen, those of one song's answer fail that song alone.

#include "fault_matrix.h"

#include <functional>

namespace {

// The fault travels through the test as a plain int: the data rows cast each enumerator with
// int(...), since a row's value must have exactly its column's type, and the switches below take
// it back as int.
enum transport_fault : int {
    refused,
    unknown_ca,
    wrong_host,
    expired,
    reset_in_body,
    stall_in_body,
    stall_before_headers,
    redirect_loop,
    redirect_to_file,
    redirect_to_ftp,
    endless_reply,
    declared_beyond_limit,
    inflating_reply,
    huge_header,
};

// The certificate a second service must present for this fault, or null when the fault needs no
// such service. elsewhere_host relies on the null to go on and look at refused.
const char *certificate_of(int fault)
{
    switch (fault) {
    case unknown_ca:
        return "rogue_server";
    case wrong_host:
        return "wrong_host";
    case expired:
        return "expired";
    default:
        return nullptr;
    }
}

// Where a faulty answer redirects to: a closed port, or a service not to be trusted.
struct elsewhere_host {
    // Leaves one of three states. A certificate fault gives a live service and its origin; refused
    // gives an origin where nobody listens and no service; with any other fault both members stay
    // empty, and answer_with_fault() does not read the origin then.
    explicit elsewhere_host(int fault)
    {
        if (const char *cert = certificate_of(fault)) {
            service.emplace(cert);
            // This audio must never be asked for: the test checks that the service's request log
            // stays empty.
            service->server().Get("/a.mp3", answer(audio_for("elsewhere"), "audio/mpeg"));
            origin = service->endpoint().origin();
        } else if (fault == refused) {
            // Started only to obtain a port. It ends with this block, so the origin kept in the
            // member names a port that was free a moment ago and now refuses connections.
            const fake_service gone;
            origin = gone.endpoint().origin();
        }
    }
    std::optional<fake_service> service;
    std::string origin;
};

// The resolver's answer with the fault in it. A stalled answer is silent while stay_silent runs.
void answer_with_fault(int fault, const std::string &elsewhere_origin,
                       const std::function<void()> &stay_silent, const httplib::Request &request,
                       httplib::Response &response)
{
    // Each case only prepares the response. A content provider set here runs after the handler has
    // returned, while the body is being sent, so whatever it needs must outlive this call.
    switch (fault) {
    case refused:
    case unknown_ca:
    case wrong_host:
    case expired:
        response.set_redirect(elsewhere_origin + "/a.mp3", 302);
        break;
    case reset_in_body:
        reset_mid_body(request, response);
        break;
    case stall_in_body:
        // Captured by copy, because the parameter is only a reference and the provider runs after
        // this function has returned. The first call, at offset 0, sends 3 of the 1000 declared
        // bytes; the next one, at offset 3, keeps silent and then returns false, which breaks the
        // answer off.
        response.set_content_provider(
            1000, "audio/mpeg", [stay_silent](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0)
                    return sink.write("ID3", 3);
                stay_silent();
                return false;
            });
        break;
    case stall_before_headers:
        // httplib sends nothing, not even the status line, until the handler returns, so waiting
        // here holds back the headers too. The good audio set afterwards makes the silence the
        // only fault.
        stay_silent();
        response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
        break;
    case redirect_loop:
        // The target includes the query, so each round asks for the same id again and is logged as
        // another request for that song.
        response.set_redirect(request.target, 302);
        break;
    case redirect_to_file:
        // A client that followed this would save a local file as a song. The expected outcome is
        // that the protocol itself is refused, before anything is opened.
        response.set_redirect("file:///etc/passwd", 302);
        break;
    case redirect_to_ftp:
        response.set_redirect("ftp://127.0.0.1/a.mp3", 302);
        break;
    case endless_reply:
        // Ends only when the client gives up, or else after 64 MiB.
        response.set_chunked_content_provider(
            "audio/mpeg", [sent = std::size_t{0}](size_t, httplib::DataSink &sink) mutable {
                // The count lives in the mutable lambda from call to call: 1024 chunks of 64 KiB
                // make the 64 MiB, so a client without a limit still ends the test. A write to a
                // client that has gone returns false, which ends the provider earlier.
                if (sent >= 64 * mebibyte) {
                    sink.done();
                    return true;
                }
                const std::string chunk(64 * std::size_t{1024}, 'x');
                sent += chunk.size();
                return sink.write(chunk.data(), chunk.size());
            });
        break;
    case declared_beyond_limit:
        // Declares 1 TiB, so the limit can be applied to the Content-Length alone. Should the
        // client read on regardless, the provider returns false at offset 64 MiB and the
        // connection breaks off.
        response.set_content_provider(
            std::size_t{1} << 40, "audio/mpeg", [](size_t offset, size_t, httplib::DataSink &sink) {
                const std::string chunk(64 * std::size_t{1024}, 'x');
                return offset < 64 * mebibyte && sink.write(chunk.data(), chunk.size());
            });
        break;
    case huge_header:
        // The body is good audio, so the header alone can make this answer fail.
        response.set_header("X-Padding", std::string(mebibyte, 'a'));
        response.set_content(audio_for(request.get_param_value("id")), "audio/mpeg");
        break;
    case inflating_reply:
        // Compressed although the request asks for no coding: a few KB are sent.
        response.set_header("Content-Encoding", "gzip");
        // The 4 MiB of zeros shrink to far less than the 1 MiB limit the test sets, so the fault
        // shows only if the limit counts the bytes after decoding.
        response.set_content(gzip_coded(std::string(4 * mebibyte, '\0')), "audio/mpeg");
    }
}

} // namespace

// Qt Test runs each test slot once per row of the slot with the same name and _data at its end.
// Directory, services and window are locals of the slot, so no row sees what another one left
// behind.
class transport_faults_test : public QObject {
    Q_OBJECT

private slots:
    // The resolver fails at the second of three songs, after its tries; the third is on disk
    // from before.
    void transport_fault_stops_the_run_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason"); // part of the line the run leaves on stderr
        QTest::addColumn<QString>("status");
        // The resolver itself answers here; it is the address it redirects to that refuses. Reason
        // and status are separate columns because several reasons share one status: the three rows
        // below all show the transfer as broken off.
        QTest::newRow("redirect to a closed port")
            << int(refused) << u"Couldn't connect to server"_qs << u"下载中断：无法连接音频服务"_qs;
        QTest::newRow("connection reset mid-body")
            << int(reset_in_body) << u"Connection reset by peer"_qs << u"下载中断：传输中断"_qs;
        QTest::newRow("stall mid-body")
            << int(stall_in_body) << u"no data for 1 s"_qs << u"下载中断：传输中断"_qs;
        QTest::newRow("stall before the headers")
            << int(stall_before_headers) << u"no data for 1 s"_qs << u"下载中断：传输中断"_qs;
    }

    void transport_fault_stops_the_run()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        QFETCH(QString, status);

        // Before the services: their handlers read it until they are gone.
        std::atomic<bool> faulty{true};
        // A stalled answer stays silent while the fault lasts, ten seconds at most.
        const auto silent_while_faulty = [&faulty] {
            // Waits in steps of 10 ms, so a handler still waiting when faulty is cleared goes on
            // within one step instead of holding its server thread for the rest of the ten
            // seconds.
            for (int i = 0; i < 1000 && faulty; ++i)
                std::this_thread::sleep_for(10ms);
        };
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        const elsewhere_host elsewhere(fault);
        resolver.server().Get("/API/wyy/api.php", [&](const httplib::Request &request,
                                                      httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            // Only song 2 meets the fault, and only while faulty is set. Song 1 shows that what
            // was saved before the fault stays, and song 3 that a stopped run asks for nothing
            // further.
            if (id != "2" || !faulty)
                response.set_content(audio_for(id), "audio/mpeg");
            else
                answer_with_fault(fault, elsewhere.origin, silent_while_faulty, request, response);
        });

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QVERIFY(QDir().mkpath(folder));
        // Content that no service sends, so a song fetched again over this file would show in the
        // comparisons below.
        QVERIFY(write_file(folder + u"/稻香.mp3"_qs, "old bytes"));
        services endpoints = test_services(music, resolver);
        // Must match the "no data for 1 s" in the rows. Three tries of 1 s, with the pauses
        // between them, fit under the 8 s checked below.
        endpoints.stall_timeout = 1s;
        app_under_test app(endpoints);

        {
            const captured_stderr err;
            QElapsedTimer waited;
            waited.start();
            // Returns only when the run is over. The elapsed time, the captured text and the
            // checks of the disk all depend on that.
            app.start_with(app.playlist_entry(), u"77"_qs);
            // Not the ten seconds a stalled peer would hold the run, even tried three times.
            QVERIFY2(waited.elapsed() < 8000, QByteArray::number(waited.elapsed()));
            QVERIFY2(err.has(u"run stopped"_qs) && err.has(reason), err.str().c_str());
        }

        // Song 2 has left neither a file nor a partial one, and there is no list.m3u8, since the
        // run did not get to its end.
        QCOMPARE(tree(here.path()),
                 (QStringList{base, base + u"/小明"_qs, base + u"/小明/晴天.mp3"_qs,
                              base + u"/小明/稻香.mp3"_qs}));
        QCOMPARE(song_audio(folder + u"/晴天.mp3"_qs), QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(read_file(folder + u"/稻香.mp3"_qs), QByteArray("old bytes"));
        // Tried three times in all.
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "2", "2", "2"}));
        QCOMPARE(app.status()->text(), status);
        check_idle(app);

        // With the fault gone the same playlist completes, fetching only the missing song.
        faulty = false;
        app.start_with(app.playlist_entry(), u"77"_qs);
        // Now the list is there as well: a run that goes through all its songs writes it, even if
        // one of them fails, as the next test shows.
        QCOMPARE(tree(here.path()),
                 (QStringList{base, base + u"/小明"_qs, base + u"/小明/list.m3u8"_qs,
                              base + u"/小明/七里香.mp3"_qs, base + u"/小明/晴天.mp3"_qs,
                              base + u"/小明/稻香.mp3"_qs}));
        QCOMPARE(song_audio(folder + u"/七里香.mp3"_qs), QByteArray::fromStdString(audio_for("2")));
        QCOMPARE(read_file(folder + u"/稻香.mp3"_qs), QByteArray("old bytes"));
        // Song 3 follows song 2 in the playlist, so a last id of 2 shows that the file already on
        // disk was not fetched again.
        QCOMPARE(resolver_ids(resolver).back(), std::string("2"));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
    }

    // The first song's answer is at fault, and only that song: the others are saved, and the
    // status field's tooltip names it.
    void fault_of_one_song_fails_only_it_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason"); // part of the line the run leaves on stderr
        QTest::addColumn<QString>("tip");
        // The ten rows come down to four tips: three rows each for certificate, redirect and size,
        // and a general one for the oversized header. The reason on stderr is what tells the
        // certificate and redirect faults of one group apart.
        const QString certificate = u"音频服务器的证书无效"_qs;
        const QString redirect = u"音频地址的重定向无效"_qs;
        const QString too_large = u"文件超过大小上限"_qs;
        QTest::newRow("redirect to a host of an unknown CA")
            << int(unknown_ca) << u"unable to get local issuer certificate"_qs << certificate;
        QTest::newRow("redirect to a host of another name")
            << int(wrong_host) << u"no alternative certificate subject name"_qs << certificate;
        QTest::newRow("redirect to an expired certificate")
            << int(expired) << u"certificate has expired"_qs << certificate;
        QTest::newRow("redirect loop")
            << int(redirect_loop) << u"Maximum (10) redirects"_qs << redirect;
        QTest::newRow("redirect to file://")
            << int(redirect_to_file) << u"Protocol \"file\""_qs << redirect;
        QTest::newRow("redirect to ftp://")
            << int(redirect_to_ftp) << u"Protocol \"ftp\""_qs << redirect;
        QTest::newRow("reply that never ends")
            << int(endless_reply) << u"reply larger than 1048576 bytes"_qs << too_large;
        QTest::newRow("Content-Length beyond the limit")
            << int(declared_beyond_limit) << u"reply larger than 1048576 bytes"_qs << too_large;
        QTest::newRow("reply inflating beyond the limit")
            << int(inflating_reply) << u"reply larger than 1048576 bytes"_qs << too_large;
        // curl refuses headers beyond 100 KiB, in its words "Out of memory".
        QTest::newRow("header line of 1 MiB")
            << int(huge_header) << u"Out of memory"_qs << u"传输失败"_qs;
    }

    void fault_of_one_song_fails_only_it()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        QFETCH(QString, tip);

        std::atomic<bool> faulty{true};
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        const elsewhere_host elsewhere(fault);
        resolver.server().Get(
            "/API/wyy/api.php", [&](const httplib::Request &request, httplib::Response &response) {
                const std::string id = request.get_param_value("id");
                // The stall function is passed empty below, and calling an empty std::function
                // throws. A stall added to this test's rows would therefore need a real one.
                if (id != "1" || !faulty)
                    response.set_content(audio_for(id), "audio/mpeg");
                else
                    answer_with_fault(fault, elsewhere.origin, {}, request, response);
            });
        services endpoints = test_services(music, resolver);
        // The size the three "larger than 1048576 bytes" rows expect. The endless reply of up to
        // 64 MiB, the declared 1 TiB and the 4 MiB after decoding all exceed it.
        endpoints.max_song_size = qint64{mebibyte};
        app_under_test app(endpoints);

        {
            const captured_stderr err;
            app.start_with(app.playlist_entry(), u"77"_qs);
            QVERIFY2(err.has(u"晴天.mp3 not saved"_qs) && err.has(reason), err.str().c_str());
            // The counterpart of the previous test: the failure is reported under the song's file
            // name and the run goes on.
            QVERIFY2(!err.has(u"run stopped"_qs), err.str().c_str());
        }

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QCOMPARE(tree(here.path()),
                 (QStringList{base, base + u"/小明"_qs, base + u"/小明/list.m3u8"_qs,
                              base + u"/小明/七里香.mp3"_qs, base + u"/小明/稻香.mp3"_qs}));
        QCOMPARE(song_audio(folder + u"/稻香.mp3"_qs), QByteArray::fromStdString(audio_for("3")));
        // Not a fault that a moment mends: asked once, a loop followed ten times.
        std::vector<std::string> asked(fault == redirect_loop ? 11 : 1, "1");
        // A loop gives eleven requests for song 1, the first and the ten redirects followed, and
        // any other fault one. Songs 2 and 3 are then asked for once each.
        asked.insert(asked.end(), {"2", "3"});
        QCOMPARE(resolver_ids(resolver), asked);
        // Only the certificate faults have this service. An empty log means the client broke off
        // at the TLS handshake, before it sent a request.
        if (elsewhere.service)
            QVERIFY(elsewhere.service->requests().empty());
        QCOMPARE(app.status()->text(), u"下载完成，1 首失败"_qs);
        QCOMPARE(app.status()->toolTip(), u"晴天.mp3："_qs + tip);
        check_idle(app);

        // With the fault gone the next run fetches the one song missing.
        faulty = false;
        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(song_audio(folder + u"/晴天.mp3"_qs), QByteArray::fromStdString(audio_for("1")));
        asked.emplace_back("1");
        // The new request stands at the end of asked, 1, 2, 3, 1 for a fault other than the loop,
        // so the list goes through in_id_order first. The earlier comparison needed no such step,
        // its ids being in order already.
        QCOMPARE(resolver_ids(resolver), in_id_order(asked));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        // A run without failures must also clear the tip the failed one left.
        QVERIFY(app.status()->toolTip().isEmpty());
        check_idle(app);
    }

    // The first host of a request cannot be reached or trusted: every song would meet it.
    void first_host_fault_stops_the_run_data()
    {
        QTest::addColumn<bool>("music_host"); // else the resolver
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("status");
        QTest::newRow("music service refused")
            << true << int(refused) << u"下载中断：无法连接音乐服务"_qs;
        QTest::newRow("music service of an unknown CA")
            << true << int(unknown_ca) << u"下载中断：音乐服务的证书无效"_qs;
        QTest::newRow("resolver refused")
            << false << int(refused) << u"下载中断：无法连接音频服务"_qs;
        QTest::newRow("resolver of an unknown CA")
            << false << int(unknown_ca) << u"下载中断：音频服务的证书无效"_qs;
    }

    void first_host_fault_stops_the_run()
    {
        QFETCH(bool, music_host);
        QFETCH(int, fault);
        QFETCH(QString, status);

        scratch_directory here;
        // A service to be refused still has to start, and so gets the good certificate; it is
        // closed further down.
        const char *faulty_cert = fault == refused ? "server" : certificate_of(fault);
        // Held in optionals so that one of them can be ended before the test is over.
        std::optional<fake_service> music(std::in_place, music_host ? faulty_cert : "server");
        std::optional<fake_service> resolver(std::in_place, music_host ? "server" : faulty_cert);
        music->server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));
        serve_audio(*resolver);
        services endpoints = test_services(*music, *resolver);
        // Only after test_services() has read both endpoints, which it could not do from a service
        // already gone.
        if (fault == refused)
            (music_host ? music : resolver).reset(); // its port closed
        app_under_test app(endpoints);

        {
            const captured_stderr err;
            app.start_with(app.playlist_entry(), u"77"_qs);
            QVERIFY2(err.has(u"run stopped"_qs), err.str().c_str());
        }

        QCOMPARE(app.status()->text(), status);
        // Without the music service the creator is unknown and not even the base folder is made.
        // With the resolver at fault the playlist has already been read, so the creator's folder
        // exists, but it is empty.
        QCOMPARE(tree(here.path()),
                 music_host ? QStringList() : (QStringList{base, base + u"/小明"_qs}));
        // A refused resolver no longer exists and has no log to read. In the other rows it must
        // have had no request: either the run stopped at the music service, or the handshake with
        // the resolver failed.
        if (resolver)
            QVERIFY(resolver->requests().empty());
        check_idle(app);
    }
};

QTEST_MAIN(transport_faults_test)
#include "transport_faults_test.moc"
