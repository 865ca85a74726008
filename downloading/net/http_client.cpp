#include "downloading/net/http_client.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

namespace {

using std::chrono::steady_clock;

// How often the caller hears from a request on its way: often enough for a window to redraw
// and answer at once, seldom enough to cost no throughput.
constexpr auto waiting_interval = std::chrono::milliseconds(50);

// A hostile Content-Length must not make us allocate before any byte has arrived.
constexpr std::size_t max_reserve = std::size_t{512} * 1024 * 1024;

struct receiving {
    CURL *handle;
    reply_sink *sink;
    std::int64_t size_limit;
    std::int64_t taken = 0;
    bool begun = false;
    bool too_large = false;
    std::exception_ptr failure;
};

reply_head head_of(CURL *handle)
{
    reply_head head;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    const char *type = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        head.content_type = type;
    curl_off_t declared = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK)
        head.length = declared;
    curl_off_t wait = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RETRY_AFTER, &wait) == CURLE_OK && wait > 0)
        head.retry_after = wait;
    return head;
}

// Nothing may throw across libcurl's C code: a failure of the sink is kept and fails the
// transfer, and get() rethrows it once curl is done.
size_t write_body(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *into = static_cast<receiving *>(user);
    const size_t bytes = size * count;
    // curl checks a declared length only; this also bounds a chunked or compressed body.
    if (static_cast<std::int64_t>(bytes) > into->size_limit - into->taken) {
        into->too_large = true;
        return 0;
    }
    try {
        if (!into->begun) {
            into->begun = true;
            into->sink->begin(head_of(into->handle));
        }
        into->sink->take(data, bytes);
    } catch (const std::bad_alloc &) {
        into->failure = std::make_exception_ptr(transfer_error("out of memory for the reply"));
        return 0;
    } catch (...) {
        into->failure = std::current_exception();
        return 0;
    }
    into->taken += static_cast<std::int64_t>(bytes);
    return bytes;
}

// The body whole in memory.
class memory_sink : public reply_sink {
public:
    explicit memory_sink(http_reply &reply)
        : reply(reply)
    {
    }
    void begin(const reply_head &head) override
    {
        if (head.length > 0)
            reply.body.reserve(static_cast<std::size_t>(
                std::min<std::int64_t>(head.length, static_cast<std::int64_t>(max_reserve))));
    }
    void take(const char *data, std::size_t size) override { reply.body.append(data, size); }

private:
    http_reply &reply;
};

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw transfer_error("libcurl could not be initialised");
    });
}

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

template <typename T> void http_client::set(CURLoption option, T value)
{
    const CURLcode code = curl_easy_setopt(handle.get(), option, value);
    if (code != CURLE_OK)
        throw transfer_error(std::string("libcurl option refused: ") + curl_easy_strerror(code));
}

http_client::http_client(const std::map<std::string, std::string> &headers, std::string ca_file,
                         std::chrono::milliseconds connect_timeout,
                         std::chrono::seconds stall_timeout_, std::int64_t max_reply_size_)
    : ca_path(std::move(ca_file))
    , stall_timeout(stall_timeout_)
    , max_reply_size(max_reply_size_)
{
    global_init();
    handle.reset(curl_easy_init());
    multi.reset(curl_multi_init());
    if (!handle || !multi)
        throw transfer_error("libcurl could not create a handle");

    for (const auto &[name, value] : headers) {
        std::string line = name;
        line.append(": ").append(value);
        curl_slist *grown = curl_slist_append(header_list.get(), line.c_str());
        if (!grown)
            throw transfer_error("out of memory for request headers");
        (void)header_list.release();
        header_list.reset(grown);
    }

    set(CURLOPT_ERRORBUFFER, error_text.data());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_HTTPHEADER, header_list.get());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_path.empty())
        set(CURLOPT_CAINFO, ca_path.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
    // Larger pieces than the default 16 KiB: fewer calls per song, each a larger write to disk.
    set(CURLOPT_BUFFERSIZE, 256L * 1024);
    // No overall limit, so a long song on a slow line still finishes; a silent peer is caught
    // by the stall watch of get() instead.
    set(CURLOPT_WRITEFUNCTION, write_body);
}

http_reply http_client::get(const std::string &url, redirects allowed, const waiting_hook &waiting)
{
    return get(url, allowed, max_reply_size, waiting);
}

http_reply http_client::get(const std::string &url, redirects allowed, std::int64_t max_size,
                            const waiting_hook &waiting)
{
    http_reply reply;
    memory_sink into(reply);
    const reply_head head = get(url, allowed, into, max_size, waiting);
    reply.status = head.status;
    reply.content_type = head.content_type;
    reply.retry_after = head.retry_after;
    return reply;
}

reply_head http_client::get(const std::string &url, redirects allowed, reply_sink &into,
                            std::int64_t max_size, const waiting_hook &waiting)
{
    receiving transfer{handle.get(), &into, max_size, 0, false, false, {}};
    const std::string &address = url;
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_REDIR_PROTOCOLS_STR, allowed == redirects::https_only ? "https" : "http,https");
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_size));
    set(CURLOPT_WRITEDATA, &transfer);
    error_text.front() = '\0';

    const auto failed = [&](const std::string &reason, transfer_fault fault) {
        transfer_error failure("GET " + address + " failed: " + reason, fault);
        long followed = 0;
        failure.redirected =
            curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_COUNT, &followed) == CURLE_OK &&
            followed > 0;
        return failure;
    };
    if (const CURLMcode added = curl_multi_add_handle(multi.get(), handle.get()); added != CURLM_OK)
        throw failed(curl_multi_strerror(added), transfer_fault::other);
    // Taking the handle out of the multi handle ends an unfinished transfer, whatever way
    // this function is left.
    const std::unique_ptr<CURL, std::function<void(CURL *)>> in_multi(
        handle.get(), [this](CURL *easy) { curl_multi_remove_handle(multi.get(), easy); });

    CURLcode result = CURLE_OK;
    curl_off_t bytes_seen = 0;
    auto last_byte = steady_clock::now();
    auto next_wait = last_byte + waiting_interval;
    for (bool done = false; !done;) {
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK)
            throw failed(curl_multi_strerror(code), transfer_fault::other);
        int left = 0;
        while (const CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done)
            break;

        // A slow but steady peer goes on; one silent for the stall limit fails.
        const auto now = steady_clock::now();
        curl_off_t received = 0;
        curl_off_t sent = 0;
        curl_easy_getinfo(handle.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(handle.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
        if (received + sent != bytes_seen) {
            bytes_seen = received + sent;
            last_byte = now;
        } else if (now - last_byte >= stall_timeout) {
            throw failed("no data for " + std::to_string(stall_timeout.count()) + " s",
                         transfer_fault::cut_off);
        }

        if (now >= next_wait) {
            if (waiting) {
                curl_off_t length = -1;
                if (transfer.begun)
                    curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                const auto before = steady_clock::now();
                waiting(transfer.begun ? received : 0, length);
                last_byte += steady_clock::now() - before;
            }
            next_wait = steady_clock::now() + waiting_interval;
        }
        const auto until_next =
            std::chrono::duration_cast<std::chrono::milliseconds>(next_wait - steady_clock::now());
        const int timeout = static_cast<int>(std::max<long long>(until_next.count(), 0));
        if (const CURLMcode code = curl_multi_poll(multi.get(), nullptr, 0, timeout, nullptr);
            code != CURLM_OK)
            throw failed(curl_multi_strerror(code), transfer_fault::other);
    }

    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    if (result != CURLE_OK) {
        if (transfer.too_large || result == CURLE_FILESIZE_EXCEEDED)
            throw failed("reply larger than " + std::to_string(max_size) + " bytes",
                         transfer_fault::too_large);
        throw failed(error_text.front() != '\0' ? error_text.data() : curl_easy_strerror(result),
                     fault_of(result, transfer.begun));
    }
    return head_of(handle.get());
}
