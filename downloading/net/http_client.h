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
    std::string address;           // where it came from, after the redirects
    // What a later request for the rest needs: the body's validators and, of a 206, the range
    // it holds. Empty when not said.
    std::string etag;
    std::string last_modified;
    std::string content_range;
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
    // Whether it takes no more for now: the transfer then pauses until it has room again.
    virtual bool full() const { return false; }
};

// Called at least every 50 ms while a request is on its way, with the body bytes received and the
// declared length (-1 when unknown). It may throw to end the transfer at once. The time it takes
// does not count towards the stall limit: a window held in a move or resize by the system stops
// the transfer, not the peer.
using waiting_hook = std::function<void(std::int64_t received, std::int64_t length)>;

// Which schemes a request may be redirected to.
enum class redirects { https_only, http_or_https };

// Which content codings a request accepts. libcurl undoes a coding as the body arrives, and while
// the transfer is paused for its sink it keeps all that one read decodes to: a few hundred KB of
// gzip become hundreds of MiB. A body that may pause, or that is compressed already, asks for none.
enum class codings { any, identity };

class transfer_set;

// HTTP(S) GET one request at a time over a run's transfer set, driven on the caller's thread so
// that the caller stays responsive: requests to one host share their connections. Certificates
// and host names are always verified; redirects are followed up to ten times; a body beyond the
// request's limit, as declared or as decoded, fails the transfer.
class http_client {
public:
    http_client(const std::map<std::string, std::string> &headers, std::string ca_file,
                std::chrono::milliseconds connect_timeout, std::chrono::seconds stall_timeout,
                std::int64_t max_reply_size);
    ~http_client();
    http_client(const http_client &) = delete;
    http_client &operator=(const http_client &) = delete;

    // The whole body in memory, at most max_reply_size bytes, or max_size, in any coding: it
    // never pauses, and its limit bounds it as decoded.
    http_reply get(const std::string &url, redirects allowed, const waiting_hook &waiting = {});
    http_reply get(const std::string &url, redirects allowed, std::int64_t max_size,
                   const waiting_hook &waiting);
    // The body into the sink, at most max_size bytes. The waiting hook is called at least once
    // per request, and at least every 50 ms while it lasts.
    reply_head get(const std::string &url, redirects allowed, codings accepted, reply_sink &into,
                   std::int64_t max_size, const waiting_hook &waiting = {});

    // The transfers underneath, for requests that run beside one another.
    transfer_set &transfers() { return *set; }
    std::int64_t reply_limit() const { return max_reply_size; }

private:
    std::unique_ptr<transfer_set> set;
    std::int64_t max_reply_size;
};

// The body whole in memory, for a transfer of a transfer set.
class memory_sink : public reply_sink {
public:
    explicit memory_sink(std::string &body)
        : body(body)
    {
    }
    void begin(const reply_head &head) override;
    void take(const char *data, std::size_t size) override { body.append(data, size); }

private:
    std::string &body;
};
