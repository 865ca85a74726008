#pragma once

#include "downloading/failures.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <curl/curl.h>

// What a failed libcurl transfer means, given whether the final reply's body had begun.
transfer_fault fault_of(CURLcode code, bool body_begun);

// Whether a reply's status is a success, 200 to 299.
inline bool is_success(long status)
{
    return status >= 200 && status <= 299;
}

// The status line and declared type of the final reply, known before its first body byte.
struct reply_head {
    long status = 0;
    std::string content_type;      // as declared, empty when none
    std::int64_t length = -1;      // as declared, -1 when unknown
    std::int64_t retry_after = -1; // seconds a refusal asks the client to wait, -1 when not said
};

struct http_reply {
    long status = 0;
    std::string content_type;
    std::int64_t retry_after = -1;
    std::string body; // content coding undone
};

// Where a reply's body goes as it arrives. begin() comes once, before the first byte of the
// final reply's body, and never for an empty body. Either may throw: the transfer then fails
// and the exception comes out of get().
class reply_sink {
public:
    virtual ~reply_sink() = default;
    virtual void begin(const reply_head &head) = 0;
    virtual void take(const char *data, std::size_t size) = 0;
};

// Called about every 50 ms while a request is on its way, with the body bytes received and the
// declared length (-1 when unknown). It may throw to end the transfer at once. The time it takes
// does not count towards the stall limit: a window held in a move or resize by the system stops
// the transfer, not the peer.
using waiting_hook = std::function<void(std::int64_t received, std::int64_t length)>;

// Which schemes a request may be redirected to.
enum class redirects { https_only, http_or_https };

// HTTP(S) GET over one reused libcurl handle, driven on the caller's thread so that the caller
// stays responsive: requests to one host share a connection. Certificates and host names are
// always verified; redirects are followed up to ten times; a body beyond the request's limit,
// as declared or as decoded, fails the transfer.
class http_client {
public:
    http_client(const std::map<std::string, std::string> &headers, std::string ca_file,
                std::chrono::milliseconds connect_timeout, std::chrono::seconds stall_timeout,
                std::int64_t max_reply_size);

    // The whole body in memory, at most max_reply_size bytes, or max_size.
    http_reply get(const std::string &url, redirects allowed, const waiting_hook &waiting = {});
    http_reply get(const std::string &url, redirects allowed, std::int64_t max_size,
                   const waiting_hook &waiting);
    // The body into the sink, at most max_size bytes.
    reply_head get(const std::string &url, redirects allowed, reply_sink &into,
                   std::int64_t max_size, const waiting_hook &waiting = {});

private:
    struct handle_deleter {
        void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
    };
    struct multi_deleter {
        void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
    };
    struct list_deleter {
        void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    };

    template <typename T> void set(CURLoption option, T value);

    std::unique_ptr<CURL, handle_deleter> handle;
    // The one transfer in it shares its connections from one request to the next.
    std::unique_ptr<CURLM, multi_deleter> multi;
    std::unique_ptr<curl_slist, list_deleter> header_list;
    std::string ca_path;
    std::chrono::seconds stall_timeout;
    std::int64_t max_reply_size;
    std::array<char, CURL_ERROR_SIZE> error_text{};
};
