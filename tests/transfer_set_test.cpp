/*
 * Runs transfer_set against an httplib server in the test's own process and checks what a caller
 * can observe: connection sharing, pausing, cancelling, stalling, waking and cookies. Except in
 * the wake case, a test registers handlers, starts transfers with a sink and a callback each, then
 * drives the set until the callbacks or the set's size show the end. Nothing moves between drives,
 * so a test may change its sink or its own flags there without a lock. The handlers run on the
 * server's threads, so what they share with a test and change is atomic or held under a mutex.
 */
#include "downloading/net/transfer_set.h"
#include "tests/support/fake_service.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Each call builds a separate set with equal settings. The cookie test relies on this: two sets
// made here differ only in what they have received.
transfer_set new_set()
{
    return {{{"User-Agent", "test"}}, test_cert("ca.pem"), 5000ms, 30s};
}

// The path is appended to the origin as it stands, so callers give it with its leading slash. A
// test that needs another setting changes the returned request, as the silent-peer test does with
// stall_limit.
transfer_request request_to(const fake_service &service, const std::string &path)
{
    return {service.endpoint().origin() + path,
            redirects::https_only,
            codings::identity,
            1 << 24,
            {},
            {}};
}

// A body in memory that can be made to take no more for a while.
class holding_sink : public reply_sink {
public:
    void begin(const reply_head & /*head*/) override {}
    void take(const char *data, std::size_t size) override
    {
        body.append(data, size);
        // Counted under the state at this moment, so a piece delivered while the sink is full
        // leaves a trace under true even if the flag is cleared later.
        ++pieces_while_full.at(full_now);
    }
    bool full() const override { return full_now; }

    std::string body;
    // Flipped by the test between drives, never during one.
    bool full_now = false;
    // Both keys are present from the start because at() throws for a missing one, in take as well
    // as in the test's final check.
    std::map<bool, int> pieces_while_full{{false, 0}, {true, 0}};
};

// Drives the set until the predicate holds, with a limit that fails the test rather than hangs.
template <typename predicate_function>
void drive_until(transfer_set &set, const predicate_function &done)
{
    // A steady clock, so a change of the system time neither shortens nor stretches the limit. The
    // 20 s must stay above the longest wait of a handler, which is 10 s in the silent-peer test.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < until)
        set.drive(50ms);
    // The loop also ends when time runs out, so the predicate is asked once more. It must
    // therefore be free to call repeatedly.
    REQUIRE(done());
}

} // namespace

TEST_CASE("transfers to one host share at most four connections, all at once")
{
    fake_service service;
    std::mutex lock;
    std::condition_variable changed;
    int open = 0;
    int most = 0;
    service.server().Get(R"(/song/(\d+))",
                         [&](const httplib::Request &request, httplib::Response &response) {
                             {
                                 std::unique_lock held(lock);
                                 // The highest count never falls, so a handler that wakes late
                                 // still finds it at 4 even when others have already lowered open.
                                 // With only three connections it would stay at 3, each handler
                                 // would give up after 5 s, and the check at the end would fail.
                                 most = std::max(most, ++open);
                                 changed.notify_all();
                                 // Each answer waits for four to be open, or gives up.
                                 changed.wait_for(held, 5s, [&] { return most >= 4; });
                                 // Lowered before the answer goes out, so a connection that is
                                 // reused for the next song is not counted twice.
                                 --open;
                             }
                             response.set_content("body " + request.matches[1].str(), "text/plain");
                         });

    transfer_set set = new_set();
    // Sized once and not grown afterwards, since each sink writes into its element by reference.
    std::vector<std::string> bodies(6);
    // The sinks are held by pointer because the set is given a reference to each, and growing the
    // vector must not move them.
    std::vector<std::unique_ptr<memory_sink>> sinks;
    std::vector<long> statuses(6, 0);
    for (std::size_t i = 0; i < 6; ++i) {
        sinks.push_back(std::make_unique<memory_sink>(bodies[i]));
        set.start(request_to(service, "/song/" + std::to_string(i)), *sinks[i],
                  [&statuses, i](const transfer_result &result) {
                      REQUIRE_FALSE(result.failure);
                      statuses[i] = result.head.status;
                  });
    }
    // All six count from their start, although no more than four can be connected at once.
    CHECK(set.size() == 6);
    drive_until(set, [&] { return set.size() == 0; });

    for (std::size_t i = 0; i < 6; ++i) {
        CHECK(statuses[i] == 200);
        CHECK(bodies[i] == "body " + std::to_string(i));
    }
    CHECK(most == 4);
    // Six songs over four connections, so the last two went over connections opened for earlier
    // ones.
    CHECK(service.connections() == 4);
}

TEST_CASE("a full sink pauses its transfer until it has room, its bytes counted once taken")
{
    fake_service service;
    // 4 MiB, or 4194304 bytes, so that much of the body is still to come when the first bytes have
    // reached the sink.
    const std::string sent(std::size_t{4} << 20, 'x');
    service.server().Get("/big", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(sent, "application/octet-stream");
    });

    transfer_set set = new_set();
    holding_sink into;
    bool ended = false;
    set.start(request_to(service, "/big"), into, [&](const transfer_result &result) {
        REQUIRE_FALSE(result.failure);
        ended = true;
    });
    drive_until(set, [&] { return !into.body.empty(); });
    into.full_now = true;
    // No drive runs between setting the flag and reading this size, so any growth seen later
    // happened while the sink was full.
    const std::size_t taken = into.body.size();
    // Long enough for the rest to arrive, were it not paused.
    for (int i = 0; i < 20; ++i)
        set.drive(20ms);
    CHECK(into.body.size() == taken);
    CHECK_FALSE(ended);
    // What curl hands over again once resumed is counted once, when taken.
    CHECK(set.bytes_taken() == static_cast<std::int64_t>(taken));

    into.full_now = false;
    drive_until(set, [&] { return ended; });
    // Covers the whole transfer, including a piece that was already on its way when the flag was
    // set.
    CHECK(into.pieces_while_full.at(true) == 0);
    CHECK(into.body == sent);
    CHECK(set.bytes_taken() == static_cast<std::int64_t>(sent.size()));
}

TEST_CASE("a cancelled transfer ends at once and is never reported")
{
    fake_service service;
    // Lets the handler return soon after the fast transfer ends, instead of sleeping out its 500
    // steps of 10 ms, 5 s in all.
    std::atomic<bool> done{false};
    service.server().Get("/slow", [&](const httplib::Request &, httplib::Response &response) {
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(10ms);
        response.set_content("late", "text/plain");
    });
    service.server().Get("/fast", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("soon", "text/plain");
    });

    transfer_set set = new_set();
    std::string slow_body;
    std::string fast_body;
    memory_sink slow(slow_body);
    memory_sink fast(fast_body);
    bool slow_reported = false;
    bool fast_ended = false;
    const auto slow_id = set.start(request_to(service, "/slow"), slow,
                                   [&](const transfer_result &) { slow_reported = true; });
    set.start(request_to(service, "/fast"), fast,
              [&](const transfer_result &) { fast_ended = true; });
    // Cancelled before the first drive. The next check shows that the set forgets the transfer at
    // once, without a drive to clear it away.
    set.cancel(slow_id);
    CHECK(set.size() == 1);
    drive_until(set, [&] { return fast_ended; });
    done = true;
    CHECK(fast_body == "soon");
    CHECK_FALSE(slow_reported);
    CHECK(slow_body.empty());
}

TEST_CASE("a peer silent past the request's own stall limit fails it, cut off")
{
    fake_service service;
    // The handler holds its answer back for up to 10 s: ten times the request's stall limit, yet
    // within the 20 s of drive_until. A failure after about 1 s thus comes before any answer
    // could.
    std::atomic<bool> done{false};
    service.server().Get("/silent", [&](const httplib::Request &, httplib::Response &response) {
        for (int i = 0; i < 1000 && !done; ++i)
            std::this_thread::sleep_for(10ms);
        response.set_content("late", "text/plain");
    });

    transfer_set set = new_set();
    std::string body;
    memory_sink into(body);
    std::optional<transfer_result> ended;
    transfer_request request = request_to(service, "/silent");
    request.stall_limit = 1s;
    // The result is copied out, since the reference is only good during the callback; the copied
    // exception_ptr keeps the exception alive for the rethrow below.
    set.start(request, into, [&](const transfer_result &result) { ended = result; });
    drive_until(set, [&] { return ended.has_value(); });
    done = true;
    // Must stop the test here if there is no failure, because rethrowing a null exception_ptr is
    // undefined.
    REQUIRE(ended->failure);
    try {
        std::rethrow_exception(ended->failure);
    } catch (const transfer_error &failure) {
        CHECK(failure.fault == transfer_fault::cut_off);
        // The message names the 1 s set on this request, which shows which limit was applied.
        CHECK(std::string(failure.what()).find("no data for 1 s") != std::string::npos);
    }
}

TEST_CASE("wake makes a drive under way return")
{
    transfer_set set = new_set();
    std::atomic<bool> woken{false};
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms);
        // Set before the wake, so a drive that returns because of it finds the flag true. A drive
        // that came back early by itself would find it false.
        woken = true;
        set.wake();
    });
    // Without the wake this drive would last an hour, far beyond the test's own limit, which
    // then fails it.
    set.drive(std::chrono::hours(1));
    // A CHECK, not a REQUIRE: leaving the test by an exception before the join would destroy a
    // running thread object and end the program.
    CHECK(woken);
    waker.join();
}

TEST_CASE("a cookie a reply sets goes with every later transfer of its set, and of no other")
{
    fake_service service;
    service.server().Get("/give", [](const httplib::Request &, httplib::Response &response) {
        response.set_header("Set-Cookie", "NMTID=given; Path=/");
        response.set_content("", "text/plain");
    });
    service.server().Get(R"(/echo/\d)",
                         [](const httplib::Request &request, httplib::Response &response) {
                             // Sends the request's Cookie header back as the body, so each sink
                             // ends up holding what its own transfer carried.
                             response.set_content(request.get_header_value("Cookie"), "text/plain");
                         });
    // The Cookie header each of three transfers at once carried.
    const auto echoed = [&service](transfer_set &set) {
        std::vector<std::string> bodies(3);
        std::vector<std::unique_ptr<memory_sink>> sinks;
        std::size_t ended = 0;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            sinks.push_back(std::make_unique<memory_sink>(bodies[i]));
            set.start(request_to(service, "/echo/" + std::to_string(i)), *sinks[i],
                      [&ended](const transfer_result &result) {
                          REQUIRE_FALSE(result.failure);
                          ++ended;
                      });
        }
        // All three must have ended before the function returns, because the sinks and the counter
        // they use are its locals.
        drive_until(set, [&] { return ended == bodies.size(); });
        return bodies;
    };

    transfer_set set = new_set();
    CHECK(set.cookies_held() == 0);
    std::string body;
    memory_sink into(body);
    bool given = false;
    set.start(request_to(service, "/give"), into, [&](const transfer_result &) { given = true; });
    // The reply has to be complete before the echoes start; only later transfers are expected to
    // carry its cookie.
    drive_until(set, [&] { return given; });
    CHECK(set.cookies_held() == 1);
    CHECK(echoed(set) == std::vector<std::string>(3, "NMTID=given"));

    // Made while the first set still exists and holds its cookie, so sharing between living sets
    // would show.
    transfer_set other = new_set();
    CHECK(other.cookies_held() == 0);
    CHECK(echoed(other) == std::vector<std::string>(3, ""));
    CHECK(set.cookies_held() == 1);
}
