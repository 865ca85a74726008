/*
 * Puts http_client through transfers with servers on the local machine: TLS ones from fake_service
 * and, where a redirect leaves https, the plain_service below. A test registers handlers, calls
 * get() and compares the reply or the exception with what the servers saw. Handlers run on server
 * threads while get() blocks the test, so what both sides touch is atomic or read only after get()
 * has returned. The later tests play sleeps in a handler against the client's stall limit, or
 * throw from the caller's own sink and progress hook. One table skips the network and hands curl
 * codes to fault_of().
 */
#include "downloading/net/http_client.h"
#include "downloading/services.h"
#include "support/bound_port.h"
#include "support/fake_service.h"
#include "support/qt_text.h"
#include "support/replies.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace {

const std::map<std::string, std::string> headers{{"User-Agent", "melvoran-test/1"}};

// Only the stall limit varies between tests: 30 seconds outlasts the pauses of the handlers it
// meets, and one second is for the tests about the limit itself.
http_client client_for_tests(std::chrono::seconds stall = std::chrono::seconds(30))
{
    return {headers, test_cert("ca.pem"), std::chrono::milliseconds(5000), stall,
            services{}.max_song_size};
}

// The path is appended as it is, so it must begin with a slash.
std::string url(const fake_service &service, const char *path)
{
    return service.endpoint().origin() + path;
}

// A plain HTTP service on 127.0.0.1 serving /audio, as a content delivery network may serve a
// song's audio.
struct plain_service {
    explicit plain_service(httplib::Server::Handler handler)
    {
        http.Get("/audio", std::move(handler));
        // Binding comes before the thread starts, so the port is known to the test and a failed
        // bind throws while there is no thread yet that would need joining.
        port = http.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("plain service: cannot bind");
        serving = std::thread([this] { http.listen_after_bind(); });
        // Waits until the server runs, so that a test can send its request, and the destructor can
        // stop the server, as soon as the constructor is done.
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~plain_service()
    {
        // stop() makes listen_after_bind() return, and only then can join() finish. Without the
        // join, destroying the still joinable thread would end the whole program.
        http.stop();
        serving.join();
    }
    // The serving thread holds this, so the object has to stay where it was built.
    plain_service(const plain_service &) = delete;
    plain_service &operator=(const plain_service &) = delete;

    httplib::Server http;
    int port = -1;
    std::thread serving;
};

} // namespace

// A slot named with _data fills the table for the slot without that ending, which then runs once
// for each row. Services and clients are locals of the tests, so counts of requests and
// connections start from zero in each run.
class http_client_test : public QObject {
    Q_OBJECT

private slots:
    void requests_share_one_connection()
    {
        fake_service service;
        service.server().Get("/song", answer("bytes", "audio/mpeg"));
        service.server().Get("/gone", [](const httplib::Request &, httplib::Response &response) {
            response.status = 404;
            response.set_content("<h1>no</h1>", "text/html");
        });
        http_client client = client_for_tests();

        const http_reply first = client.get(url(service, "/song"), redirects::https_only);
        QCOMPARE(first.status, 200L);
        QCOMPARE(QByteArray::fromStdString(first.body), QByteArray("bytes"));
        QCOMPARE(qs(first.content_type), u"audio/mpeg"_qs);
        // An HTTP error status is a reply like any other: get() returns the 404 with its body and
        // does not throw.
        const http_reply second = client.get(url(service, "/gone"), redirects::https_only);
        QCOMPARE(second.status, 404L);
        QCOMPARE(QByteArray::fromStdString(second.body), QByteArray("<h1>no</h1>"));

        const auto seen = service.requests();
        QCOMPARE(seen.size(), std::size_t{2});
        QCOMPARE(seen[0].user_agent, std::string("melvoran-test/1"));
        // One connection for two requests: the client object keeps it open between calls, even
        // though a request ended in an error status.
        QCOMPARE(service.connections(), std::size_t{1});
    }

    void content_coding_is_undone()
    {
        fake_service service;
        const std::string text(20000, 'a');
        std::string accepted;
        service.server().Get("/text",
                             [&](const httplib::Request &request, httplib::Response &response) {
                                 accepted = request.get_header_value("Accept-Encoding");
                                 response.set_content(text, "text/plain");
                             });
        http_client client = client_for_tests();

        const http_reply reply = client.get(url(service, "/text"), redirects::https_only);
        // Offering gzip and undoing it belong together: the first check shows that the client
        // asked for it, the second that the caller gets the 20000 plain bytes whatever coding was
        // used on the way.
        QVERIFY2(accepted.find("gzip") != std::string::npos, accepted.c_str());
        QCOMPARE(QByteArray::fromStdString(reply.body), QByteArray::fromStdString(text));
    }

    void redirects_are_followed_within_https()
    {
        fake_service service;
        service.server().Get("/from", [](const httplib::Request &, httplib::Response &response) {
            // A target without scheme or host is resolved against the address that sent it, so
            // this redirect stays on the same https service.
            response.set_redirect("/to", 301);
        });
        service.server().Get("/to", answer("there", "audio/mpeg"));
        http_client client = client_for_tests();

        const http_reply reply = client.get(url(service, "/from"), redirects::https_only);
        QCOMPARE(reply.status, 200L);
        QCOMPARE(QByteArray::fromStdString(reply.body), QByteArray("there"));
    }

    void redirect_to_plain_http_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("audio: followed") << true;
        QTest::newRow("lookups: refused") << false;
    }

    void redirect_to_plain_http()
    {
        QFETCH(bool, allowed);

        // Counted on a server thread, hence atomic. Declared before the plain service, so it
        // outlives the thread that uses it.
        std::atomic<int> plain_requests = 0;
        plain_service plain([&](const httplib::Request &, httplib::Response &response) {
            ++plain_requests;
            response.set_content("plain bytes", "audio/mpeg");
        });
        fake_service service;
        const std::string target = "http://127.0.0.1:" + std::to_string(plain.port) + "/audio";
        service.server().Get("/start", [&](const httplib::Request &, httplib::Response &response) {
            response.set_redirect(target, 302);
        });
        http_client client = client_for_tests();

        if (!allowed) {
            QVERIFY_THROWS_EXCEPTION(transfer_error,
                                     client.get(url(service, "/start"), redirects::https_only));
            // The exception alone would not show when the refusal came. A count of zero shows that
            // no request went out over plain HTTP.
            QCOMPARE(plain_requests.load(), 0);
            return;
        }
        const http_reply reply = client.get(url(service, "/start"), redirects::http_or_https);
        QCOMPARE(reply.status, 200L);
        QCOMPARE(qs(reply.content_type), u"audio/mpeg"_qs);
        QCOMPARE(QByteArray::fromStdString(reply.body), QByteArray("plain bytes"));
        QCOMPARE(plain_requests.load(), 1);
    }

    // Each refusal is a fault of its own kind, and says whether a redirect led to it.
    void refused_transfers_data()
    {
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("redirect"); // empty: answer directly; "rogue": to such a host
        QTest::addColumn<int>("allowed");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("redirected");
        // The faults go through the table as int and are compared as int in the test. In the
        // column "allowed", 1 permits redirects to http as well and 0 keeps to https.
        const int certificate = int(transfer_fault::certificate);
        const int redirect = int(transfer_fault::redirect);
        QTest::newRow("unknown CA") << u"rogue_server"_qs << QString() << 0 << certificate << false;
        QTest::newRow("host name mismatch")
            << u"wrong_host"_qs << QString() << 0 << certificate << false;
        QTest::newRow("expired certificate")
            << u"expired"_qs << QString() << 0 << certificate << false;
        QTest::newRow("redirect to a host of an unknown CA")
            << u"server"_qs << u"rogue"_qs << 1 << certificate << true;
        // Even the wider setting permits only http and https, so file and ftp are refused with it
        // too.
        QTest::newRow("redirect to file")
            << u"server"_qs << u"file:///etc/passwd"_qs << 1 << redirect << true;
        QTest::newRow("redirect to ftp")
            << u"server"_qs << u"ftp://127.0.0.1/x"_qs << 1 << redirect << true;
        // Refused for its scheme before any connection is tried: the fault is the redirect, not an
        // unreachable port.
        QTest::newRow("redirect to http from https only")
            << u"server"_qs << u"http://127.0.0.1:1/x"_qs << 0 << redirect << true;
        QTest::newRow("redirect loop") << u"server"_qs << u"/start"_qs << 1 << redirect << true;
    }

    void refused_transfers()
    {
        QFETCH(QString, cert);
        QFETCH(QString, redirect);
        QFETCH(int, allowed);
        QFETCH(int, fault);
        QFETCH(bool, redirected);

        fake_service rogue("rogue_server");
        rogue.server().Get("/x", answer("secret", "audio/mpeg"));
        fake_service service(cert.toLatin1().constData());
        service.server().Get("/start", [&](const httplib::Request &, httplib::Response &response) {
            if (redirect.isEmpty())
                response.set_content("secret", "audio/mpeg");
            else if (redirect == u"rogue")
                response.set_redirect(url(rogue, "/x"), 302);
            else
                response.set_redirect(redirect.toStdString(), 302);
        });
        http_client client = client_for_tests();

        // Caught by hand, as the fault and the redirected flag of the exception are checked and
        // not just its type.
        try {
            client.get(url(service, "/start"),
                       allowed ? redirects::http_or_https : redirects::https_only);
            QFAIL("the transfer went through");
        } catch (const transfer_error &failure) {
            QCOMPARE(int(failure.fault), fault);
            QCOMPARE(failure.redirected, redirected);
        }
        // The first request and ten redirects followed make 11; the next redirect is refused.
        if (redirect == u"/start")
            QCOMPARE(service.requests().size(), std::size_t{11});
        // A certificate that fails the check ends the transfer during the TLS handshake, before a
        // request is sent, so the rogue host never learns the path.
        QVERIFY(rogue.requests().empty());
    }

    // A broken HTTP/2 session or a garbled reply is a reset: a peer not reached before the
    // reply began, a cut once it had.
    void garbled_replies_are_resets_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("body_begun");
        QTest::addColumn<int>("fault");
        const int unreachable = int(transfer_fault::unreachable);
        const int cut_off = int(transfer_fault::cut_off);
        // Each code gives two rows that differ only in whether the body had begun: CURLE_HTTP2
        // with false is expected to be unreachable, with true cut_off.
        for (const auto &[code, name] : {std::pair{CURLE_HTTP2, "HTTP/2 error"},
                                         std::pair{CURLE_HTTP2_STREAM, "HTTP/2 stream error"},
                                         std::pair{CURLE_WEIRD_SERVER_REPLY, "weird reply"}}) {
            QTest::addRow("%s before the body", name) << int(code) << false << unreachable;
            QTest::addRow("%s in the body", name) << int(code) << true << cut_off;
        }
    }

    void garbled_replies_are_resets()
    {
        QFETCH(int, code);
        QFETCH(bool, body_begun);
        QFETCH(int, fault);
        QCOMPARE(int(fault_of(CURLcode(code), body_begun)), fault);
    }

    void closed_port_is_refused()
    {
        const bound_port gone;
        const std::string address = "https://127.0.0.1:" + std::to_string(gone.port()) + "/x";
        http_client client = client_for_tests();
        // Any transfer_error will do here; its kind is not looked at.
        QVERIFY_THROWS_EXCEPTION(transfer_error, client.get(address, redirects::https_only));
    }

    void silent_peer_fails_after_the_stall_limit()
    {
        fake_service service;
        service.server().Get("/slow", [](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(
                1000, "audio/mpeg", [](size_t offset, size_t, httplib::DataSink &sink) {
                    // Sends 3 of the 1000 declared bytes, then nothing, so the limit is met in the
                    // middle of a body.
                    if (offset == 0) {
                        sink.write("abc", 3);
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
                    return false;
                });
        });
        http_client client = client_for_tests(std::chrono::seconds(1));

        QElapsedTimer waited;
        waited.start();
        QVERIFY_THROWS_EXCEPTION(transfer_error,
                                 client.get(url(service, "/slow"), redirects::https_only));
        // The handler gives up by itself only after 3500 ms. An end before 3000 ms can therefore
        // only come from the client's limit of one second.
        QVERIFY2(waited.elapsed() < 3000, QByteArray::number(waited.elapsed()));
    }

    // A window moved or resized holds its caller inside the system for as long as the user
    // drags: that time is the program's, not the peer's silence.
    void time_in_the_hook_is_no_stall()
    {
        fake_service service;
        service.server().Get("/paused", [](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(
                6, "audio/mpeg", [](size_t offset, size_t, httplib::DataSink &sink) {
                    // Longer than the 1500 ms the hook holds the client, so no new byte is waiting
                    // when the hook returns. Were the held time counted, 1500 ms of silence would
                    // exceed the limit of one second; without it only about 200 ms remain.
                    if (offset > 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1700));
                    sink.write(offset == 0 ? "abc" : "def", 3);
                    return true;
                });
        });
        http_client client = client_for_tests(std::chrono::seconds(1));
        bool held = false;

        const http_reply reply =
            client.get(url(service, "/paused"), redirects::https_only,
                       [&](std::int64_t received, std::int64_t) {
                           // Holds once, and only after the first bytes; holding on every call
                           // would add 1500 ms each time.
                           if (received > 0 && !held) {
                               held = true;
                               std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                           }
                       });
        // Without this check the test would also pass if the hook had never held the transfer.
        QVERIFY(held);
        QCOMPARE(QByteArray::fromStdString(reply.body), QByteArray("abcdef"));
    }

    // Whatever a sink throws, even running out of memory, comes out of get() and not through
    // libcurl, and the client goes on serving.
    void failing_sink_fails_the_transfer_only()
    {
        fake_service service;
        service.server().Get("/song", answer("bytes", "audio/mpeg"));
        // Throws at the start of the reply, before any byte of the body is handed over, so take()
        // has nothing to do.
        struct unable_to_reserve : reply_sink {
            void begin(const reply_head & /*head*/) override { throw std::bad_alloc(); }
            void take(const char * /*data*/, std::size_t /*size*/) override {}
        } sink;
        http_client client = client_for_tests();

        try {
            client.get(url(service, "/song"), redirects::https_only, codings::identity, sink, 1000);
            QFAIL("the transfer went on");
        } catch (const transfer_error &failure) {
            // The bad_alloc reaches the caller as a transfer_error, with its cause kept in the
            // message.
            QVERIFY2(std::string(failure.what()).find("out of memory") != std::string::npos,
                     failure.what());
        }
        // The same client is used again, to show that the failed transfer left it in working
        // order.
        QCOMPARE(QByteArray::fromStdString(
                     client.get(url(service, "/song"), redirects::https_only).body),
                 QByteArray("bytes"));
    }

    // While no byte arrives the caller still hears from the request, and can end it at once.
    void caller_hears_while_the_peer_is_silent()
    {
        fake_service service;
        std::atomic<bool> released{false};
        service.server().Get("/late", [&](const httplib::Request &, httplib::Response &response) {
            // Waits at most 500 times 10 ms, so the handler ends within about 5 seconds even if
            // the test never releases it.
            for (int i = 0; i < 500 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            response.set_content("late", "audio/mpeg");
        });
        http_client client = client_for_tests();
        int heard = 0;
        // A type of its own, unrelated to transfer_error: what the hook throws must come out of
        // get() unchanged.
        struct given_up : std::exception {};

        QVERIFY_THROWS_EXCEPTION(given_up, client.get(url(service, "/late"), redirects::https_only,
                                                      [&](std::int64_t received, std::int64_t) {
                                                          // A failed QCOMPARE returns from the lambda only;
                                                          // the failure is recorded, but the request goes on.
                                                          QCOMPARE(received, 0);
                                                          if (++heard == 3)
                                                              throw given_up();
                                                      }));
        const bool still_silent = !released;
        // Set before the checks below, since a failing one leaves the test at once and the handler
        // would then wait out its full time.
        released = true;
        QVERIFY(still_silent);
        QCOMPARE(heard, 3);
    }
};

// Runs without an application object, as http_client blocks in get() and needs no Qt event loop.
QTEST_APPLESS_MAIN(http_client_test)
#include "http_client_test.moc"
