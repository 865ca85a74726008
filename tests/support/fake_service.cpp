/*
 * Starts an HTTPS server on its own thread, logs requests before any handler sees them, and builds
 * the endpoints that point a client at it. The constructor returns only once the server runs, and
 * the destructor stops it before joining the thread. The log is shared between the server's
 * threads and the test's, so it is touched only under the lock.
 */
#include "fake_service.h"

#include <chrono>
#include <set>
#include <stdexcept>

std::string test_cert(const char *name)
{
    return std::string(MELVORAN_TEST_CERTS) + "/" + name;
}

fake_service::fake_service(const char *cert, const char *host)
    : http((test_cert(cert) + ".pem").c_str(), (test_cert(cert) + ".key").c_str())
{
    if (!http.is_valid())
        throw std::runtime_error("fake service: cannot load its certificate");
    // A connection is closed after this many requests, and the client's reconnecting would raise
    // what connections() counts.
    http.set_keep_alive_max_count(1000);
    // Without TCP_NODELAY a reply's last small segment waits for the client's delayed ACK, 40 ms
    // on Linux, which HTTPS servers generally do not make their clients wait.
    http.set_tcp_nodelay(true);
    http.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
        const std::lock_guard guard(lock);
        log.push_back({request.path, request.target, request.get_header_value("User-Agent"),
                       request.get_header_value("Accept-Encoding"), request.remote_port,
                       request.get_header_value("Cookie"), std::chrono::steady_clock::now(),
                       request.get_header_value("Range"), request.get_header_value("If-Range")});
        // Unhandled passes the request on to the handlers a test has registered, so logging never
        // changes the reply.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    port = http.bind_to_any_port(host);
    if (port <= 0)
        throw std::runtime_error("fake service: cannot bind");
    // Binding came first, so the port is already known when the thread starts accepting.
    serving = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

fake_service::~fake_service()
{
    http.stop();
    serving.join();
}

service_endpoint fake_service::endpoint() const
{
    return {"https", "127.0.0.1", port};
}

std::vector<fake_service::seen> fake_service::requests() const
{
    // The copy is made under the lock, so a caller can walk it while requests still arrive.
    const std::lock_guard guard(lock);
    return log;
}

std::size_t fake_service::connections() const
{
    const std::lock_guard guard(lock);
    // Requests from ports 50001, 50001 and 50002 count as two connections; one that never sent a
    // request is not counted.
    std::set<int> ports;
    for (const seen &request : log)
        ports.insert(request.remote_port);
    return ports.size();
}

services test_services(const fake_service &music)
{
    services s;
    s.music = music.endpoint();
    s.ca_file = test_cert("ca.pem");
    quick_waits(s);
    return s;
}

services test_services(const fake_service &music, const fake_service &resolver)
{
    services s = test_services(music);
    s.resolver = resolver.endpoint();
    return s;
}

void quick_waits(services &s)
{
    using std::chrono::milliseconds;
    s.transient_waits = {milliseconds(10), milliseconds(30)};
    s.refusal_waits = {milliseconds(10), milliseconds(20), milliseconds(40), milliseconds(80)};
    s.cover_stall_timeout = std::chrono::seconds(1);
    // A refused service is paced no slower than 50 requests a second, and held for 200 ms.
    s.pace.slowest = milliseconds(20);
    s.pace.hold = milliseconds(200);
}
