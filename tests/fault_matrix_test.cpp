// Faults of the two services and of the disk, each met by a real run in the real window. Every
// case checks what is on disk afterwards (nothing outside the save folder, no temporary file,
// earlier files untouched) and that the window is ready for the next run, and then makes one.
// Faults covered elsewhere are listed in docs/reliability.md.

#include "downloading/path_safe_name.h"
#include "downloading/reply_reading.h"
#include "support/app_under_test.h"
#include "support/disk.h"
#include "support/fake_service.h"
#include "support/replies.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <openssl/ssl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Of type size_t, so products such as 64 * mebibyte are computed in that type and compare with
// offsets and sizes without a change of sign.
constexpr std::size_t mebibyte = std::size_t{1024} * 1024;
// Relative to the scratch directory, as tree() lists its entries. Expected trees are built from
// it, while file contents are read through here.save_folder() or here.path().
const QString base = u"网易云音乐"_qs;
// The status for a reply that is a JSON object or array but lacks what the run needs to name its
// folder or song.
const QString invalid = u"请输入有效的歌单ID或歌曲ID"_qs;
// The ids tie a track to its audio: the resolver answers id 2 with audio_for("2"), so a file's
// bytes tell which song was saved in it.
const std::string three_tracks =
    R"([{"name":"晴天","id":1},{"name":"七里香","id":2},{"name":"稻香","id":3}])";

// What the program writes to std::cerr while this lives.
class captured_stderr {
public:
    // Takes effect for the whole process, since std::cerr is one global stream. The scopes around
    // it in the tests keep it to a single run, and the text must be read before it is destroyed.
    captured_stderr()
        : previous(std::cerr.rdbuf(text.rdbuf()))
    {
    }
    // Runs before the members are destroyed, so std::cerr never points at the buffer of a dead
    // stream.
    ~captured_stderr() { std::cerr.rdbuf(previous); }
    // A copy would put the old buffer back when it died, while the first object was still meant to
    // capture.
    captured_stderr(const captured_stderr &) = delete;
    captured_stderr &operator=(const captured_stderr &) = delete;

    std::string str() const { return text.str(); }
    bool has(const QString &part) const
    {
        return text.str().find(part.toStdString()) != std::string::npos;
    }

private:
    // Must stay above previous. Members are initialised in order of declaration, and the
    // constructor hands this stream's buffer to std::cerr while initialising the second one.
    std::ostringstream text;
    std::streambuf *previous;
};

// Where a run leaves the window, whatever happened in it.
void check_idle(const app_under_test &app)
{
    // In a helper, a failed QVERIFY or QCOMPARE returns from the helper only. The failure is
    // recorded, but the calling test goes on with its next line.
    QVERIFY(app.playlist_entry()->text().isEmpty());
    QVERIFY(app.song_entry()->text().isEmpty());
    QCOMPARE(app.button()->text(), u"开始"_qs);
    // Songs left here would mean that the run ended without finishing or dropping its work.
    QVERIFY(app.program->song_list.empty());
}

// The song reply of the run a case makes afterwards, see check_next_run_saves().
const char *const next_song = R"({"songs":[{"name":"下一首"}]})";

// A run after the case, of song 9 that the music service answers with next_song: it must be
// saved whole into the base folder.
void check_next_run_saves(const app_under_test &app, const scratch_directory &here)
{
    // Needs services still able to answer: the music service with next_song for a song lookup, and
    // the resolver with audio_for() for id 9.
    app.start_with(app.song_entry(), u"9"_qs);
    QCOMPARE(read_file(QDir(here.save_folder()).filePath(u"下一首.mp3"_qs)),
             QByteArray::fromStdString(audio_for("9")));
    QCOMPARE(app.status()->text(), u"下载完成"_qs);
    check_idle(app);
}

// Aborts the TCP connection under a request, so the peer gets a reset instead of an orderly
// close. Disconnecting the socket sends the reset at once; the server still closes it as usual.
void reset_connection(const SSL *ssl)
{
    // Connecting to an address of family AF_UNSPEC makes Linux dissolve the association of the
    // socket. The descriptor stays open, so the server's own close later cannot hit a number that
    // has meanwhile been given to something else.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    // Should it fail, the client's reason for stopping tells.
    (void)::connect(SSL_get_fd(ssl), &unspecified, sizeof unspecified);
}

// Answers with half of a declared body, then resets the connection.
void reset_mid_body(const httplib::Request &request, httplib::Response &response)
{
    // The provider runs after the handler has returned, so it keeps the SSL pointer by value and
    // not a reference to the request.
    response.set_content_provider(100000, "audio/mpeg",
                                  [ssl = request.ssl](size_t, size_t, httplib::DataSink &sink) {
                                      const std::string half(50000, 'x');
                                      // The result is ignored, as the connection is reset in
                                      // either case.
                                      sink.write(half.data(), half.size());
                                      // Gives the 50000 bytes time to get across. A reset sent at
                                      // once could discard data still on its way, and the client
                                      // would then see no body at all.
                                      std::this_thread::sleep_for(100ms);
                                      reset_connection(ssl);
                                      return false;
                                  });
}

// Based on int because QFETCH reads the fault from an int column. The values have no meaning of
// their own and can be reordered.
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

// Null means that no second service with a bad certificate is needed. The test then checks for
// refused, the other fault that needs an address elsewhere.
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

// The reply with the value at a path (member names, or indexes into arrays) replaced, or
// removed when there is no replacement.
QJsonValue altered(const QJsonValue &reply, const QStringList &path,
                   const std::optional<QJsonValue> &value)
{
    // Down the path keeping each container, then back up putting each changed one in place.
    QList<QJsonValue> containers{reply};
    // Stops one short of the end, so there is one container per path step. For
    // result/creator/nickname these are the reply, result and creator; the nickname itself is not
    // looked up.
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        // A reference into the list that grows on the next line. The new value is complete before
        // it is appended, so the reference is no longer used when the storage moves.
        const QJsonValue &at = containers.last();
        containers << (at.isArray() ? at.toArray().at(path[i].toLongLong())
                                    : at.toObject().value(path[i]));
    }
    std::optional<QJsonValue> changed = value;
    // QJsonValue hands out copies, so a change deep down reaches the reply only by being put into
    // each parent in turn. With nickname set to 5, creator is changed first, then result gets the
    // new creator, then the reply the new result.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        // An index must exist in its array, both for the assignment and for the removal. A missing
        // member of an object would simply be added.
        if (containers[i].isArray()) {
            QJsonArray array = containers[i].toArray();
            if (changed)
                array[path[i].toLongLong()] = *changed;
            else
                array.removeAt(path[i].toLongLong());
            // From here on changed holds a value, so only the innermost step can remove something;
            // the steps above it always replace.
            changed = array;
        } else {
            QJsonObject object = containers[i].toObject();
            if (changed)
                object[path[i]] = *changed;
            else
                object.remove(path[i]);
            changed = object;
        }
    }
    // Set as long as the path has at least one step. Removal with an empty path would leave
    // nothing to return.
    return *changed;
}

QByteArray json_text(const QJsonValue &value)
{
    // Takes objects only: toObject() turns any other value into an empty object, and the text
    // would be {}. That is why the replies that are no object are written out as bytes in the
    // rows.
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The smallest replies that a run completes with. The lookup test makes one change to them per
// row, so a failure can only come from that change.
const QJsonObject good_playlist =
    QJsonDocument::fromJson(R"({"code":200,"result":{"creator":{"nickname":"小明"},)"
                            R"("tracks":[{"name":"晴天","id":1}]}})")
        .object();
const QJsonObject good_song = QJsonDocument::fromJson(R"({"songs":[{"name":"晴天"}]})").object();

} // namespace

// Each slot builds its own scratch directory, services and window, for every row anew. Cases can
// therefore be run singly or in another order.
class fault_matrix_test : public QObject {
    Q_OBJECT

private slots:
    // The resolver fails at the second of three songs; the third is on disk from before.
    void transport_fault_stops_the_run_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason"); // part of the line the run leaves on stderr
        // Refused, like the three certificate rows, concerns an address the resolver redirects to.
        // The resolver itself can be reached in every row, or it could not serve song 1.
        QTest::newRow("connection refused") << int(refused) << u"Couldn't connect to server"_qs;
        QTest::newRow("certificate of an unknown CA")
            << int(unknown_ca) << u"unable to get local issuer certificate"_qs;
        QTest::newRow("host name mismatch")
            << int(wrong_host) << u"no alternative certificate subject name"_qs;
        QTest::newRow("expired certificate") << int(expired) << u"certificate has expired"_qs;
        QTest::newRow("connection reset mid-body")
            << int(reset_in_body) << u"Connection reset by peer"_qs;
        QTest::newRow("stall mid-body") << int(stall_in_body) << u"no data for 1 s"_qs;
        QTest::newRow("stall before the headers")
            << int(stall_before_headers) << u"no data for 1 s"_qs;
        QTest::newRow("redirect loop") << int(redirect_loop) << u"Maximum (10) redirects"_qs;
        QTest::newRow("redirect to file://") << int(redirect_to_file) << u"Protocol \"file\""_qs;
        QTest::newRow("redirect to ftp://") << int(redirect_to_ftp) << u"Protocol \"ftp\""_qs;
        QTest::newRow("reply that never ends")
            << int(endless_reply) << u"reply larger than 1048576 bytes"_qs;
        QTest::newRow("Content-Length beyond the limit")
            << int(declared_beyond_limit) << u"reply larger than 1048576 bytes"_qs;
        QTest::newRow("reply inflating beyond the limit")
            << int(inflating_reply) << u"reply larger than 1048576 bytes"_qs;
        // curl refuses headers beyond 100 KiB, in its words "Out of memory".
        QTest::newRow("header line of 1 MiB") << int(huge_header) << u"Out of memory"_qs;
    }

    void transport_fault_stops_the_run()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);

        // Before the services: their handlers read it until they are gone.
        std::atomic<bool> faulty{true};
        // A stalled answer stays silent while the fault lasts, ten seconds at most.
        const auto silent_while_faulty = [&faulty] {
            // Polls every 10 ms, so a handler waiting when the fault ends is released almost at
            // once and does not keep its server thread busy during the second run.
            for (int i = 0; i < 1000 && faulty; ++i)
                std::this_thread::sleep_for(10ms);
        };
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail", answer(playlist_reply("小明", three_tracks)));

        // Where the faulty answer redirects to: a closed port, or a service not to be trusted.
        std::string elsewhere_origin;
        std::optional<fake_service> elsewhere;
        if (const char *cert = certificate_of(fault)) {
            // This service works apart from its certificate. A client that accepted the
            // certificate would get audio and leave an entry in the log checked below.
            elsewhere.emplace(cert);
            elsewhere->server().Get("/a.mp3", answer(audio_for("elsewhere"), "audio/mpeg"));
            elsewhere_origin = elsewhere->endpoint().origin().toStdString();
        } else if (fault == refused) {
            // Lives only to the end of this block. Its port was assigned and is closed again,
            // which makes a refusal likely at once, where a fixed number might belong to some
            // other program.
            const fake_service gone;
            elsewhere_origin = gone.endpoint().origin().toStdString();
        }

        resolver.server().Get("/API/wyy/api.php", [&](const httplib::Request &request,
                                                      httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            // The handler serves both runs. In the first, id 2 falls through to the switch; once
            // faulty is false, each id gets its audio.
            if (id != "2" || !faulty) {
                response.set_content(audio_for(id), "audio/mpeg");
                return;
            }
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
                // The lambda can be captured by reference although the provider runs after the
                // handler, because it is declared before the services and so outlives them. The
                // first call sends 3 of 1000 bytes, the second goes silent.
                response.set_content_provider(
                    1000, "audio/mpeg",
                    [&silent_while_faulty](size_t offset, size_t, httplib::DataSink &sink) {
                        if (offset == 0)
                            return sink.write("ID3", 3);
                        silent_while_faulty();
                        return false;
                    });
                break;
            case stall_before_headers:
                // No header leaves the server before the handler returns, so the client waits
                // without having received a single byte.
                silent_while_faulty();
                response.set_content(audio_for(id), "audio/mpeg");
                break;
            case redirect_loop:
                // The target keeps the query with the id. Each round is therefore logged as a
                // further request for song 2, which the check of the ids below allows for.
                response.set_redirect(request.target, 302);
                break;
            case redirect_to_file:
                response.set_redirect("file:///etc/passwd", 302);
                break;
            case redirect_to_ftp:
                response.set_redirect("ftp://127.0.0.1/a.mp3", 302);
                break;
            case endless_reply:
                // Ends only when the client gives up, or else after 64 MiB.
                response.set_chunked_content_provider(
                    "audio/mpeg", [sent = std::size_t{0}](size_t, httplib::DataSink &sink) mutable {
                        // The 64 KiB chunks reach 64 MiB after 1024 calls, far beyond the 1 MiB
                        // limit set below, so a client that obeys the limit never sees the regular
                        // end. done() closes the chunked body properly.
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
                // The declared length is 1 TiB, and the limit can act on that number before any
                // body is read. The 64 MiB bound keeps the test finite for a client that reads
                // anyway.
                response.set_content_provider(
                    std::size_t{1} << 40, "audio/mpeg",
                    [](size_t offset, size_t, httplib::DataSink &sink) {
                        const std::string chunk(64 * std::size_t{1024}, 'x');
                        return offset < 64 * mebibyte && sink.write(chunk.data(), chunk.size());
                    });
                break;
            case huge_header:
                // The status and the body are those of a good answer; only the header's size is at
                // fault.
                response.set_header("X-Padding", std::string(mebibyte, 'a'));
                response.set_content(audio_for(id), "audio/mpeg");
                break;
            // The type is text/plain because httplib compresses text but not audio/mpeg. The limit
            // has to count the 4 MiB after decoding, since what crosses the network stays far
            // below 1 MiB.
            case inflating_reply:
                // Compressed by the server for a client that accepts it: a few bytes are sent.
                response.set_content(std::string(4 * mebibyte, '\0'), "text/plain");
            }
        });

        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write_file(folder + u"/稻香.mp3"_qs, "old bytes"));
        services endpoints = test_services(music, resolver);
        // The rows expect "no data for 1 s", and the check on the elapsed time relies on it too: a
        // run that waited for the silent peer would take the full ten seconds.
        endpoints.stall_timeout = 1s;
        endpoints.max_song_size = qint64{mebibyte};
        app_under_test app(endpoints);

        {
            const captured_stderr err;
            QElapsedTimer waited;
            waited.start();
            app.start_with(app.playlist_entry(), u"77"_qs);
            // Measured around the whole run, which start_with() waits for.
            QVERIFY2(waited.elapsed() < 5000, QByteArray::number(waited.elapsed()));
            QVERIFY2(err.has(u"run stopped"_qs) && err.has(reason), err.str().c_str());
        }

        // Song 2 has left no file under its own or a temporary name, and the folder made before
        // the run holds only songs 1 and 3.
        QCOMPARE(tree(here.path()),
                 (QStringList{base, base + u"/小明"_qs, base + u"/小明/晴天.mp3"_qs,
                              base + u"/小明/稻香.mp3"_qs}));
        QCOMPARE(read_file(folder + u"/晴天.mp3"_qs), QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(read_file(folder + u"/稻香.mp3"_qs), QByteArray("old bytes"));
        // The number of requests for song 2 depends on the fault, as a loop asks again and again,
        // so only their kind is checked: one for song 1, then nothing but song 2. Ids 1, 2, 2
        // become 2, 2 after the erase and equal two times "2".
        std::vector<std::string> asked = resolver_ids(resolver);
        // Has to come before front() and erase(), which need an element. It also proves that song
        // 2 was asked for at all.
        QVERIFY(asked.size() >= 2);
        QCOMPARE(asked.front(), std::string("1"));
        asked.erase(asked.begin());
        QCOMPARE(asked, std::vector<std::string>(asked.size(), "2"));
        // Present for the certificate faults only. No request may have got through, as the client
        // must give up during the handshake.
        if (elsewhere)
            QVERIFY(elsewhere->requests().empty());
        // A stopped run leaves the name of the song it stopped at.
        QCOMPARE(app.status()->text(), u"七里香.mp3"_qs);
        check_idle(app);

        // With the fault gone the same playlist completes, fetching only the missing song.
        faulty = false;
        app.start_with(app.playlist_entry(), u"77"_qs);
        QCOMPARE(tree(here.path()),
                 (QStringList{base, base + u"/小明"_qs, base + u"/小明/七里香.mp3"_qs,
                              base + u"/小明/晴天.mp3"_qs, base + u"/小明/稻香.mp3"_qs}));
        QCOMPARE(read_file(folder + u"/七里香.mp3"_qs), QByteArray::fromStdString(audio_for("2")));
        QCOMPARE(read_file(folder + u"/稻香.mp3"_qs), QByteArray("old bytes"));
        // Song 3 comes after song 2 in the playlist, so it was skipped for the file already there.
        QCOMPARE(resolver_ids(resolver).back(), std::string("2"));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
    }

    // Lookup replies that lack what a run reads: every field absent, null or of the wrong kind,
    // and whole replies that are no usable document.
    void lookup_reply_faults_data()
    {
        QTest::addColumn<bool>("playlist");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("made"); // what the run leaves in the working directory

        const QStringList only_base{base};
        const QStringList creator_folder{base, base + u"/小明"_qs};
        const QString creator_shown = u"小明 的歌单"_qs;
        // A wrong value together with the words for it in the row's name.
        struct kind {
            const char *name;
            QJsonValue value;
        };
        const kind text{"text", u"x"_qs};
        const kind number{"a number", 5};
        const kind array{"an array", QJsonArray{1}};
        const kind object{"an object", QJsonObject{}};
        // One place in a good reply and what the run shows and leaves when it is spoilt. The path
        // is split at the slashes for altered(), where a number such as 0 is an index into an
        // array.
        struct field {
            bool playlist;
            const char *path;
            QList<kind> wrong_kinds;
            bool element; // an array element: removing it is no fault
            QString status;
            QStringList made;
        };
        // The outcome depends on how far a run gets. Without a usable nickname there is no folder
        // to make and only the base folder is left; with one, the creator's folder is made and
        // shown before the tracks are found unusable. A song reply has one stage only.
        const QList<field> fields{
            {true, "result", {array, text}, false, invalid, only_base},
            {true, "result/creator", {array, text}, false, invalid, only_base},
            {true, "result/creator/nickname", {number, object}, false, invalid, only_base},
            {true, "result/tracks", {object, text}, false, creator_shown, creator_folder},
            {true, "result/tracks/0", {number, text}, true, creator_shown, creator_folder},
            {true, "result/tracks/0/name", {number, object}, false, creator_shown, creator_folder},
            {true,
             "result/tracks/0/id",
             {text, {"true", true}, {"a fraction", 1.5}},
             false,
             creator_shown,
             creator_folder},
            {false, "songs", {object, text}, false, invalid, only_base},
            {false, "songs/0", {number, text}, true, invalid, only_base},
            {false, "songs/0/name", {number, array}, false, invalid, only_base},
        };
        // The ten fields give 39 rows: 8 with the field absent, as the two array elements are left
        // out, 10 with null and 21 with a wrong kind. A name reads like "playlist
        // result/tracks/0/id a fraction".
        for (const field &f : fields) {
            const QJsonObject good = f.playlist ? good_playlist : good_song;
            const QStringList path = QString::fromLatin1(f.path).split(u'/');
            const char *const reply = f.playlist ? "playlist" : "song";
            if (!f.element)
                QTest::addRow("%s %s absent", reply, f.path)
                    << f.playlist << json_text(altered(good, path, std::nullopt)) << f.status
                    << f.made;
            QTest::addRow("%s %s null", reply, f.path)
                << f.playlist << json_text(altered(good, path, QJsonValue::Null)) << f.status
                << f.made;
            for (const kind &wrong : f.wrong_kinds)
                QTest::addRow("%s %s %s", reply, f.path, wrong.name)
                    << f.playlist << json_text(altered(good, path, wrong.value)) << f.status
                    << f.made;
        }

        // About 1 MB of opening braces and keys, never closed. A parser that went one call deeper
        // per level without a bound would run out of stack.
        QByteArray nested_objects;
        for (int i = 0; i < 100000; ++i)
            nested_objects += R"({"result":)";
        // From here on the whole reply is at fault, with two outcomes. An object or array that
        // parses gets the usual message and leaves the base folder; text that does not parse, or a
        // bare string or null, leaves the status empty and creates nothing.
        QTest::newRow("playlist JSON error body")
            << true << QByteArray(R"({"code":-460,"message":"Cheating"})") << invalid << only_base;
        QTest::newRow("song JSON error body")
            << false << QByteArray(R"({"code":400,"msg":"bad id"})") << invalid << only_base;
        QTest::newRow("song reply an array") << false << QByteArray("[]") << invalid << only_base;
        QTest::newRow("playlist objects nested 100000 deep")
            << true << nested_objects << QString() << QStringList();
        QTest::newRow("song arrays nested 100000 deep")
            << false << QByteArray(100000, '[') << QString() << QStringList();
        QTest::newRow("song HTML page")
            << false << QByteArray("<html><body>502 Bad Gateway</body></html>") << QString()
            << QStringList();
        QTest::newRow("playlist a bare string")
            << true << QByteArray(R"("ok")") << QString() << QStringList();
        QTest::newRow("song null") << false << QByteArray("null") << QString() << QStringList();
        QTest::newRow("playlist nickname of invalid UTF-8")
            << true << QByteArray("{\"result\":{\"creator\":{\"nickname\":\"\xff\xfe\"}}}")
            << QString() << QStringList();
    }

    void lookup_reply_faults()
    {
        QFETCH(bool, playlist);
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(QStringList, made);

        scratch_directory here;
        fake_service music;
        fake_service resolver;
        std::atomic<bool> faulty{true};
        // Built before the handler is installed, so the server's threads only read it. The bad
        // reply, the good one and the flag are captured by reference, and all are used only while
        // the app is running requests.
        const std::string good_reply =
            json_text(playlist ? good_playlist : good_song).toStdString();
        music.server().Get(playlist ? "/api/playlist/detail" : "/api/song/detail/",
                           [&](const httplib::Request &, httplib::Response &response) {
                               response.set_content(faulty ? reply.toStdString() : good_reply,
                                                    "application/json");
                           });
        serve_audio(resolver);
        app_under_test app(test_services(music, resolver));
        QLineEdit *const entry = playlist ? app.playlist_entry() : app.song_entry();

        {
            const captured_stderr err;
            app.start_with(entry, u"77"_qs);
            // An unusable reply must leave a line on stderr even where the status stays empty. The
            // wording is not checked, only the program's prefix.
            QVERIFY2(err.has(u"melvoran: "_qs), "no reason on stderr");
        }
        QCOMPARE(app.status()->text(), status);
        QCOMPARE(tree(here.path()), made);
        // The failure must be noticed in the lookup, before anything is asked of the resolver.
        // This covers a track without a usable id as well.
        QVERIFY(resolver.requests().empty());
        check_idle(app);

        faulty = false;
        app.start_with(entry, u"77"_qs);
        // A playlist's song is asked for by the id in the reply, 1, and saved in the creator's
        // folder. A single song is asked for by the id typed in, 77, and saved directly in the
        // base folder.
        const QString saved = playlist ? base + u"/小明/晴天.mp3"_qs : base + u"/晴天.mp3"_qs;
        QCOMPARE(read_file(QDir(here.path()).filePath(saved)),
                 QByteArray::fromStdString(audio_for(playlist ? "1" : "77")));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
    }

    // Names as JSON string text, used for a creator, a track and a song.
    void hostile_names_stay_inside_data()
    {
        // The text goes between quotes into the replies as it stands, so escapes are still
        // undecoded here: a/b\\c/ reaches the program as a/b\c/. A row must be valid inside a JSON
        // string.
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
        QTest::newRow("NUL character") << QByteArray(R"(a\u0000b)");
        // The limit for a file name is counted in bytes, and these two rows differ in that: 1000
        // letters are 1000 bytes of UTF-8, while 1000 Chinese characters are 3000.
        QTest::newRow("1000 ASCII characters") << QByteArray(1000, 'a');
        QTest::newRow("1000 Chinese characters") << QString(1000, u'歌').toUtf8();
        // Half of a surrogate pair is a possible QString but has no UTF-8 form, so it cannot go
        // into a file name unchanged.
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
        // One name serves as creator, track and song, so the two runs below put it to use as a
        // folder, as a file inside that folder and as a file beside it.
        const std::string name = json_name.toStdString();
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
        app.start_with(app.song_entry(), u"5"_qs);
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);

        // Exactly the creator's folder with the track inside, and the song beside it.
        const QString decoded =
            QJsonDocument::fromJson("[\"" + json_name + "\"]").array().at(0).toString();
        // Null would mean that the row's own JSON text is malformed, and the expected names would
        // be worthless. The empty name decodes to an empty string, which is not null.
        QVERIFY(!decoded.isNull());
        // The expected names come from the program's own functions, so their spelling is not what
        // is tested here. What counts is that the disk holds these four entries and no others: a
        // separator that survived would add a level, and a climb out of the folder would be
        // missing from its place.
        const QString folder = base + u'/' + path_safe_name(decoded);
        // A track's name is cut before it becomes a file name, a single song's is not, so the two
        // files can differ although the name is the same.
        const QString track = folder + u'/' + song_file_name(cut_track_name(decoded));
        const QString song = base + u'/' + song_file_name(decoded);
        QStringList expected{base, folder, track, song};
        // tree() gives its entries sorted, and where folder and song fall depends on the name.
        expected.sort();
        QCOMPARE(tree(here.path()), expected);
        // 255 bytes is the longest name common Linux file systems take. It is measured in UTF-8:
        // at 3 bytes each, 85 Chinese characters already fill it, even before the extension.
        for (const QString &entry : expected)
            QVERIFY2(QFileInfo(entry).fileName().toUtf8().size() <= 255, qPrintable(entry));
        QCOMPARE(read_file(QDir(here.path()).filePath(track)),
                 QByteArray::fromStdString(audio_for("1")));
        QCOMPARE(read_file(QDir(here.path()).filePath(song)),
                 QByteArray::fromStdString(audio_for("5")));
    }

    // Different names that are the same once made safe: the first song saved is never replaced.
    void names_that_collide_once_safe()
    {
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/playlist/detail",
                           answer(playlist_reply("小明", R"([{"name":"a:b","id":1},)"
                                                         R"({"name":"a?b","id":2},)"
                                                         R"({"name":"a_b","id":3}])")));
        music.server().Get("/api/song/detail/", answer(next_song));
        serve_audio(resolver);
        app_under_test app(test_services(music, resolver));

        // All three names become a_b.mp3. Song 1 is saved under it, and songs 2 and 3 then find
        // the file and count as already there.
        app.start_with(app.playlist_entry(), u"77"_qs);

        QCOMPARE(tree(here.path()),
                 (QStringList{base, base + u"/小明"_qs, base + u"/小明/a_b.mp3"_qs}));
        QCOMPARE(read_file(QDir(here.save_folder()).filePath(u"小明/a_b.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("1")));
        // The later songs are not even asked for, so the existing file is noticed before the
        // download.
        QCOMPARE(resolver_ids(resolver), std::vector<std::string>{"1"});
        // Songs skipped this way are no failure.
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
        check_next_run_saves(app, here);
    }

    void fifty_megabyte_song_is_saved_whole()
    {
        scratch_directory here;
        fake_service music;
        fake_service resolver;
        music.server().Get("/api/song/detail/", [](const httplib::Request &request,
                                                   httplib::Response &response) {
            // Id 5 is the long song. Any other id gets next_song, which check_next_run_saves()
            // needs for its id 9.
            response.set_content(
                request.get_param_value("id") == "5" ? R"({"songs":[{"name":"长"}]})" : next_song,
                "application/json");
        });
        // Every 4 bytes different, so a lost or repeated piece shows.
        auto audio = std::make_shared<std::string>(50 * mebibyte, '\0');
        // Each group of 4 bytes holds its own offset, on a little-endian machine the low half of
        // i. The last offset is 52428796, which fits into 32 bits, so no value occurs twice.
        for (std::size_t i = 0; i < audio->size(); i += 4)
            std::memcpy(audio->data() + i, &i, 4);
        // The handler shares the 50 MiB with the test through the pointer instead of holding a
        // copy of its own.
        resolver.server().Get("/API/wyy/api.php", [audio](const httplib::Request &request,
                                                          httplib::Response &response) {
            const std::string id = request.get_param_value("id");
            response.set_content(id == "5" ? *audio : audio_for(id), "audio/mpeg");
        });
        app_under_test app(test_services(music, resolver));

        app.start_with(app.song_entry(), u"5"_qs);

        QCOMPARE(tree(here.path()), (QStringList{base, base + u"/长.mp3"_qs}));
        const QByteArray saved = read_file(QDir(here.save_folder()).filePath(u"长.mp3"_qs));
        // Checked first, so a truncated file is reported with both sizes.
        QCOMPARE(saved.size(), qsizetype(audio->size()));
        // fromRawData() compares without another copy; audio must stay alive meanwhile. With
        // QVERIFY a mismatch is reported as such, without the contents.
        QVERIFY(saved == QByteArray::fromRawData(audio->data(), qsizetype(audio->size())));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
        check_next_run_saves(app, here);
    }

    // A link in place of a song's file is never written through: one to nowhere stops the run,
    // one to a file counts as that file, which is kept.
    void link_where_a_song_file_must_be_data()
    {
        QTest::addColumn<bool>("target_exists");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("saved"); // besides the link, in the creator's folder
        QTest::addColumn<QString>("status");
        // Song 2 is missing from the ids asked for: the link is found before the download starts,
        // and the run stops there, leaving song 3 alone.
        QTest::newRow("link to nowhere")
            << false << QStringList{u"1"_qs} << QStringList{u"晴天.mp3"_qs} << u"七里香.mp3"_qs;
        // The link counts as song 2 being on disk, so the run passes over it and goes on to song
        // 3.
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
        // Inside the scratch directory, where tree() sees it, but outside the save folder. A song
        // written through the link would turn up here.
        const QString outside = QDir(here.path()).filePath(u"outside.mp3"_qs);
        if (target_exists)
            QVERIFY(write_file(outside, "outside bytes"));
        const QString folder = QDir(here.save_folder()).filePath(u"小明"_qs);
        QVERIFY(QDir().mkpath(folder));
        // The link is made in both rows. Without the file written above it points to nothing, and
        // a plain test for existence, which follows links, would call the place free.
        QVERIFY(QFile::link(outside, folder + u"/七里香.mp3"_qs));
        app_under_test app(test_services(music, resolver));

        app.start_with(app.playlist_entry(), u"77"_qs);

        QStringList expected{base, base + u"/小明"_qs, base + u"/小明/七里香.mp3"_qs};
        for (const QString &name : saved)
            expected << base + u"/小明/"_qs + name;
        if (target_exists)
            expected << u"outside.mp3"_qs;
        // The entries were appended in the order of the rows, while tree() lists them sorted.
        expected.sort();
        QCOMPARE(tree(here.path()), expected);
        // The link must not have been replaced by a regular file either, which the tree alone
        // would not show.
        QVERIFY(QFileInfo(folder + u"/七里香.mp3"_qs).isSymLink());
        // read_file() gives "<missing>" for a file that is not there, so the first row also proves
        // that nothing was created at the target.
        QCOMPARE(read_file(outside), target_exists ? QByteArray("outside bytes") : "<missing>");
        QStringList ids;
        for (const std::string &id : resolver_ids(resolver))
            ids << QString::fromStdString(id);
        QCOMPARE(ids, asked);
        QCOMPARE(app.status()->text(), status);
        check_idle(app);
        check_next_run_saves(app, here);
    }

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

        // Applies to each file by itself. The small songs stay well under it, so only song 2 can
        // hit it.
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
                    // Twice the limit, so the first half can be written and the failure comes in
                    // the middle of the file.
                    response.set_content(std::string(2 * file_limit, 'x'), "audio/mpeg");
                } else {
                    reset_mid_body(request, response);
                }
            });

        // The services stay in the test process. Neither the limit nor the signal settings below
        // touch them, and they can go on answering after the child has met its fault.
        QProcess child;
        child.setWorkingDirectory(here.path());
        // Runs in the child between fork and exec, where only async-signal-safe calls are allowed.
        // Ignored signals and resource limits are kept across exec, so they reach the program; for
        // the same reason SIGPIPE has to be set back, or the child would inherit it ignored.
        child.setChildProcessModifier([small_files] {
            ::signal(SIGPIPE, SIG_DFL);
            if (small_files) {
                // Ignored, SIGXFSZ no longer kills the process and write() fails with EFBIG.
                ::signal(SIGXFSZ, SIG_IGN);
                // Soft and hard limit are equal, so the program cannot raise it again.
                const rlimit limit{file_limit, file_limit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
        // The last two arguments are the runs, made one after the other in the same process and
        // window. Each gives one line of output with tabs between its fields, the button's text
        // first and the status last; the newline at the end accounts for the empty last string in
        // the comparison below.
        child.start(QStringLiteral(WINDOW_RUNS),
                    {QString::number(music.endpoint().port),
                     QString::number(resolver.endpoint().port),
                     QString::fromStdString(test_cert("ca.pem")), u"playlist:77"_qs, u"song:5"_qs});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        // Death by SIGPIPE or SIGXFSZ would show here as a crash exit. It is checked before the
        // exit code, which has a meaning only after a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        // The playlist stops at its second song; the next run saves again.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).split(u'\n'),
                 (QStringList{u"开始\t\t\t七里香.mp3"_qs, u"开始\t\t\t下载完成"_qs, QString()}));
        QVERIFY2(err.contains("run stopped") && err.contains(reason.toUtf8()), err.constData());
        // The part of song 2 that was written before the failure is gone again, and the song of
        // the second run lies in the base folder.
        QCOMPARE(tree(here.path()), (QStringList{base, base + u"/小.mp3"_qs, base + u"/小明"_qs,
                                                 base + u"/小明/晴天.mp3"_qs}));
        QCOMPARE(read_file(QDir(here.save_folder()).filePath(u"小明/晴天.mp3"_qs)),
                 QByteArray::fromStdString(audio_for("1")));
        // Song 2 was asked for once and song 3 not at all; id 5 belongs to the second run.
        QCOMPARE(resolver_ids(resolver), (std::vector<std::string>{"1", "2", "5"}));
    }
};

QTEST_MAIN(fault_matrix_test)
#include "fault_matrix_test.moc"
