#pragma once

#include "downloading/net/http_client.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

// How many transfers a run has at once, and how many connections it opens to any one host.
constexpr int transfers_at_once = 4;

// One GET of a transfer set.
struct transfer_request {
    std::string url;
    redirects allowed = redirects::https_only;
    codings accepted; // each request's own choice
    std::int64_t max_size = 0;
    // Silence that fails the transfer; zero takes the set's own limit.
    std::chrono::seconds stall_limit{0};
    // Header lines of this request alone, after the set's own ("Range: bytes=100-").
    std::vector<std::string> headers;
};

// How a transfer ended: the final reply's head, or why it failed (a transfer_error, or what the
// sink threw).
struct transfer_result {
    reply_head head;
    std::exception_ptr failure;
};

// Many GETs at once on one libcurl multi handle, driven on the caller's thread: requests to one
// host share at most transfers_at_once connections (HTTP/2 streams where the host offers them).
// Certificates and host names are always verified; redirects are followed up to ten times; a body
// beyond the request's limit, as declared or as decoded, fails the transfer; a sink that is full
// pauses its transfer until it has room. Cookies that replies set are sent back on the set's later
// requests to the hosts they name, as a browser would: kept in memory for as long as the set,
// never read from or written to a file.
class transfer_set {
public:
    using transfer_id = std::uint64_t;
    using done_function = std::function<void(const transfer_result &)>;

    transfer_set(const std::map<std::string, std::string> &headers, std::string ca_file,
                 std::chrono::milliseconds connect_timeout, std::chrono::seconds stall_timeout);
    ~transfer_set();
    transfer_set(const transfer_set &) = delete;
    transfer_set &operator=(const transfer_set &) = delete;

    // Starts the GET into the sink, which must outlive it. done is called from drive() once,
    // when it has ended, and never after cancel().
    transfer_id start(const transfer_request &request, reply_sink &into, done_function done);
    // Ends the transfer at once, if it has not ended.
    void cancel(transfer_id id);
    // Runs every transfer for at most that long, or until one ends or wake() is called, and calls
    // the done functions of those that ended.
    void drive(std::chrono::milliseconds most);
    // Makes a drive() under way return; from any thread.
    void wake();

    // The body bytes received and the declared length (-1 when not known yet).
    std::pair<std::int64_t, std::int64_t> progress(transfer_id id) const;
    // The body bytes every transfer of the set has taken so far, ended ones included.
    std::int64_t bytes_taken() const { return taken; }
    std::size_t size() const { return transfers.size(); }
    // How many cookies the set holds now.
    std::size_t cookies_held() const;

private:
    struct transfer;
    struct share_deleter {
        void operator()(CURLSH *share) const { curl_share_cleanup(share); }
    };
    struct multi_deleter {
        void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
    };
    struct list_deleter {
        void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    };

    static void append_header(std::unique_ptr<curl_slist, list_deleter> &list, const char *line);
    void configure(transfer &t, const transfer_request &request);
    void finish(transfer &t, CURLcode result);
    void watch_stalls();

    // The cookies of every transfer. First, so that it is cleaned up last: no easy handle may
    // outlive the share it uses.
    std::unique_ptr<CURLSH, share_deleter> share;
    std::unique_ptr<CURLM, multi_deleter> multi;
    std::unique_ptr<curl_slist, list_deleter> header_list;
    std::string ca_path;
    std::chrono::milliseconds connect_timeout;
    std::chrono::seconds stall_timeout;
    transfer_id last_id = 0;
    std::chrono::steady_clock::time_point last_drive{};
    std::map<transfer_id, std::unique_ptr<transfer>> transfers;
    std::int64_t taken = 0;
};
