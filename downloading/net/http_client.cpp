#include "downloading/net/http_client.h"
#include "downloading/net/transfer_set.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using std::chrono::steady_clock;

// How often the caller hears from a request on its way: often enough for a window to answer
// within 50 ms, its own work included, seldom enough to cost no throughput.
constexpr auto waiting_interval = std::chrono::milliseconds(40);

// A hostile Content-Length must not make us allocate before any byte has arrived.
constexpr std::size_t max_reserve = std::size_t{512} * 1024 * 1024;

} // namespace

transfer_fault fault_of(CURLcode code, bool body_begun)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return transfer_fault::unreachable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return transfer_fault::certificate;
    // A broken HTTP/2 session or a garbled reply is a reset in other words. Before the reply
    // began it is a peer we could not reach; later, a cut.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_WEIRD_SERVER_REPLY:
        return body_begun ? transfer_fault::cut_off : transfer_fault::unreachable;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_BAD_CONTENT_ENCODING:
        return transfer_fault::cut_off;
    case CURLE_FILESIZE_EXCEEDED:
        return transfer_fault::too_large;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return transfer_fault::redirect;
    default:
        return transfer_fault::other;
    }
}

void memory_sink::begin(const reply_head &head)
{
    if (head.length > 0)
        body.reserve(static_cast<std::size_t>(
            std::min<std::int64_t>(head.length, static_cast<std::int64_t>(max_reserve))));
}

http_client::http_client(const std::map<std::string, std::string> &headers, std::string ca_file,
                         std::chrono::milliseconds connect_timeout,
                         std::chrono::seconds stall_timeout, std::int64_t max_reply_size_)
    : set(std::make_unique<transfer_set>(headers, std::move(ca_file), connect_timeout,
                                         stall_timeout))
    , max_reply_size(max_reply_size_)
{
}

http_client::~http_client() = default;

http_reply http_client::get(const std::string &url, redirects allowed, const waiting_hook &waiting)
{
    return get(url, allowed, max_reply_size, waiting);
}

http_reply http_client::get(const std::string &url, redirects allowed, std::int64_t max_size,
                            const waiting_hook &waiting)
{
    http_reply reply;
    memory_sink into(reply.body);
    const reply_head head = get(url, allowed, codings::any, into, max_size, waiting);
    reply.status = head.status;
    reply.content_type = head.content_type;
    reply.retry_after = head.retry_after;
    return reply;
}

reply_head http_client::get(const std::string &url, redirects allowed, codings accepted,
                            reply_sink &into, std::int64_t max_size, const waiting_hook &waiting)
{
    std::optional<transfer_result> ended;
    const transfer_set::transfer_id id =
        set->start({url, allowed, accepted, max_size, {}, {}}, into,
                   [&ended](const transfer_result &result) { ended = result; });
    // Leaving by an exception of the hook ends the transfer.
    struct canceller {
        transfer_set &set;
        transfer_set::transfer_id id;
        ~canceller() { set.cancel(id); }
    } cancel_on_leaving{*set, id};

    // Once per request however short, so that a run of quick requests still lets the caller's
    // events through.
    if (waiting)
        waiting(0, -1);
    auto next_wait = steady_clock::now() + waiting_interval;
    while (!ended) {
        const auto until_next =
            std::chrono::duration_cast<std::chrono::milliseconds>(next_wait - steady_clock::now());
        set->drive(std::max(until_next, std::chrono::milliseconds(0)));
        if (!ended && steady_clock::now() >= next_wait) {
            if (waiting) {
                const auto [received, length] = set->progress(id);
                waiting(received, length);
            }
            next_wait = steady_clock::now() + waiting_interval;
        }
    }
    if (ended->failure)
        std::rethrow_exception(ended->failure);
    return ended->head;
}
