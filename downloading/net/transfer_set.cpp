#include "downloading/net/transfer_set.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using std::chrono::steady_clock;

// Idle connections kept for reuse: a run's few hosts (the music service, the resolver, the CDNs
// it redirects to, the image hosts) with transfers_at_once each.
constexpr long kept_connections = 8L * transfers_at_once;

struct easy_deleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw transfer_error("libcurl could not be initialised");
    });
}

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
    const char *address = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address)
        head.address = address;
    curl_off_t wait = 0;
    if (curl_easy_getinfo(handle, CURLINFO_RETRY_AFTER, &wait) == CURLE_OK && wait > 0)
        head.retry_after = wait;
    // Of the final reply only: a redirect's own head says nothing of the body.
    const auto header = [handle](const char *name) {
        curl_header *found = nullptr;
        return curl_easy_header(handle, name, 0, CURLH_HEADER, -1, &found) == CURLHE_OK && found
                   ? std::string(found->value)
                   : std::string();
    };
    head.etag = header("ETag");
    head.last_modified = header("Last-Modified");
    head.content_range = header("Content-Range");
    return head;
}

} // namespace

struct transfer_set::transfer {
    transfer_id id = 0;
    std::unique_ptr<CURL, easy_deleter> handle;
    std::string url;
    reply_sink *sink = nullptr;
    std::int64_t size_limit = 0;
    std::chrono::seconds stall_limit{0};
    done_function done;

    std::int64_t taken = 0;
    std::int64_t *set_taken = nullptr; // the set's count of every transfer's body bytes
    bool begun = false;
    bool too_large = false;
    bool paused = false;
    std::exception_ptr failure;
    std::array<char, CURL_ERROR_SIZE> error_text{};
    // The set's header lines and the request's own, when it has any.
    std::unique_ptr<curl_slist, list_deleter> own_headers;

    curl_off_t bytes_seen = 0;
    steady_clock::time_point last_byte = steady_clock::now();
    CURLcode result = CURLE_OK;
    bool ended = false;
};

namespace {

// Nothing may throw across libcurl's C code: a failure of the sink is kept and fails the
// transfer, which reports it when curl is done.
template <typename transfer_type>
size_t write_body(char *data, size_t size, size_t count, void *user) noexcept
{
    auto *into = static_cast<transfer_type *>(user);
    const size_t bytes = size * count;
    // curl checks a declared length only; this also bounds a chunked or compressed body.
    if (static_cast<std::int64_t>(bytes) > into->size_limit - into->taken) {
        into->too_large = true;
        return 0;
    }
    try {
        if (!into->begun) {
            into->begun = true;
            into->sink->begin(head_of(into->handle.get()));
        }
        // curl hands the same bytes over again once the transfer is resumed.
        if (into->sink->full()) {
            into->paused = true;
            return CURL_WRITEFUNC_PAUSE;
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
    *into->set_taken += static_cast<std::int64_t>(bytes);
    return bytes;
}

} // namespace

transfer_set::transfer_set(const std::map<std::string, std::string> &headers, std::string ca_file,
                           std::chrono::milliseconds connect_timeout_,
                           std::chrono::seconds stall_timeout_)
    : ca_path(std::move(ca_file))
    , connect_timeout(connect_timeout_)
    , stall_timeout(stall_timeout_)
{
    global_init();
    // Every transfer is driven on the caller's one thread, so the share needs no lock callbacks.
    share.reset(curl_share_init());
    if (!share ||
        curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK)
        throw transfer_error("libcurl could not create a cookie store");
    multi.reset(curl_multi_init());
    if (!multi)
        throw transfer_error("libcurl could not create a handle");
    // Each host gets a few connections, reused from one request to the next; beyond them a
    // transfer waits in the multi handle for one to be free, or shares an HTTP/2 one.
    // The idle ones are kept for the run, not the few libcurl keeps by default over all hosts,
    // which would close one connection whenever few transfers are under way and make a later
    // request open a new one.
    if (curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(transfers_at_once)) != CURLM_OK ||
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, kept_connections) != CURLM_OK ||
        curl_multi_setopt(multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX) != CURLM_OK)
        throw transfer_error("libcurl refused the connection limits");

    for (const auto &[name, value] : headers) {
        std::string line = name;
        line.append(": ").append(value);
        append_header(header_list, line.c_str());
    }
}

void transfer_set::append_header(std::unique_ptr<curl_slist, list_deleter> &list, const char *line)
{
    curl_slist *grown = curl_slist_append(list.get(), line);
    if (!grown)
        throw transfer_error("out of memory for request headers");
    (void)list.release();
    list.reset(grown);
}

transfer_set::~transfer_set()
{
    for (const auto &[id, t] : transfers)
        curl_multi_remove_handle(multi.get(), t->handle.get());
}

void transfer_set::configure(transfer &t, const transfer_request &request)
{
    CURL *handle = t.handle.get();
    const auto set = [handle](CURLoption option, auto value) {
        const CURLcode code = curl_easy_setopt(handle, option, value);
        if (code != CURLE_OK)
            throw transfer_error(std::string("libcurl option refused: ") +
                                 curl_easy_strerror(code));
    };
    set(CURLOPT_PRIVATE, static_cast<void *>(&t));
    set(CURLOPT_ERRORBUFFER, t.error_text.data());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTPGET, 1L);
    if (!request.headers.empty()) {
        for (const curl_slist *line = header_list.get(); line; line = line->next)
            append_header(t.own_headers, line->data);
        for (const std::string &line : request.headers)
            append_header(t.own_headers, line.c_str());
    }
    set(CURLOPT_HTTPHEADER, t.own_headers ? t.own_headers.get() : header_list.get());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR,
        request.allowed == redirects::https_only ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    // "" is every coding this libcurl can undo.
    set(CURLOPT_ACCEPT_ENCODING, request.accepted == codings::any ? "" : "identity");
    // The set's cookies, with the engine on but no file read: "" names none. No cookie jar is
    // ever set, so none is written.
    set(CURLOPT_SHARE, share.get());
    set(CURLOPT_COOKIEFILE, "");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_path.empty())
        set(CURLOPT_CAINFO, ca_path.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
    // A new request waits for a connection that can carry it beside others rather than opening
    // one of its own at once.
    set(CURLOPT_PIPEWAIT, 1L);
    // Larger pieces than the default 16 KiB: fewer calls per song, each a larger write to disk.
    set(CURLOPT_BUFFERSIZE, 256L * 1024);
    // No overall limit, so a long song on a slow line still finishes; a silent peer is caught
    // by the stall watch instead.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_size));
    set(CURLOPT_WRITEFUNCTION, write_body<transfer>);
    set(CURLOPT_WRITEDATA, static_cast<void *>(&t));
    set(CURLOPT_URL, t.url.c_str());
}

transfer_set::transfer_id transfer_set::start(const transfer_request &request, reply_sink &into,
                                              done_function done)
{
    auto t = std::make_unique<transfer>();
    t->id = ++last_id;
    t->handle.reset(curl_easy_init());
    if (!t->handle)
        throw transfer_error("libcurl could not create a handle");
    t->url = request.url;
    t->sink = &into;
    t->set_taken = &taken;
    t->size_limit = request.max_size;
    t->stall_limit = request.stall_limit.count() > 0 ? request.stall_limit : stall_timeout;
    t->done = std::move(done);
    configure(*t, request);
    if (const CURLMcode added = curl_multi_add_handle(multi.get(), t->handle.get());
        added != CURLM_OK)
        throw transfer_error("GET " + request.url + " failed: " + curl_multi_strerror(added));
    const transfer_id id = t->id;
    transfers.emplace(id, std::move(t));
    return id;
}

void transfer_set::cancel(transfer_id id)
{
    const auto found = transfers.find(id);
    if (found == transfers.end())
        return;
    curl_multi_remove_handle(multi.get(), found->second->handle.get());
    transfers.erase(found);
}

void transfer_set::wake()
{
    curl_multi_wakeup(multi.get());
}

std::pair<std::int64_t, std::int64_t> transfer_set::progress(transfer_id id) const
{
    const auto found = transfers.find(id);
    if (found == transfers.end() || !found->second->begun)
        return {0, -1};
    curl_off_t received = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(found->second->handle.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(found->second->handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return {received, length};
}

std::size_t transfer_set::cookies_held() const
{
    // A handle that is never performed sees the shared cookies as well as any.
    const std::unique_ptr<CURL, easy_deleter> view(curl_easy_init());
    if (!view || curl_easy_setopt(view.get(), CURLOPT_SHARE, share.get()) != CURLE_OK)
        throw transfer_error("libcurl could not create a handle");
    curl_slist *cookies = nullptr;
    if (curl_easy_getinfo(view.get(), CURLINFO_COOKIELIST, &cookies) != CURLE_OK)
        return 0;
    const std::unique_ptr<curl_slist, list_deleter> held(cookies);
    std::size_t count = 0;
    for (const curl_slist *cookie = held.get(); cookie; cookie = cookie->next)
        ++count;
    return count;
}

void transfer_set::finish(transfer &t, CURLcode result)
{
    t.ended = true;
    t.result = result;
}

void transfer_set::watch_stalls()
{
    // A slow but steady peer goes on; one silent for the stall limit fails. A transfer waiting
    // for a free connection, or paused for its sink, is not the peer's silence.
    const auto now = steady_clock::now();
    for (const auto &[id, t] : transfers) {
        if (t->ended)
            continue;
        curl_off_t received = 0;
        curl_off_t sent = 0;
        curl_off_t request_size = 0;
        curl_easy_getinfo(t->handle.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(t->handle.get(), CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(t->handle.get(), CURLINFO_REQUEST_SIZE, &request_size);
        if (received + sent != t->bytes_seen || t->paused || request_size == 0) {
            t->bytes_seen = received + sent;
            t->last_byte = now;
        } else if (now - t->last_byte >= t->stall_limit) {
            t->failure = std::make_exception_ptr(
                transfer_error("GET " + t->url + " failed: no data for " +
                                   std::to_string(t->stall_limit.count()) + " s",
                               transfer_fault::cut_off));
            finish(*t, CURLE_OPERATION_TIMEDOUT);
        }
    }
}

void transfer_set::drive(std::chrono::milliseconds most)
{
    // The time between two drives is the caller's, not the peers' silence.
    const auto began = steady_clock::now();
    if (last_drive != steady_clock::time_point{} && began - last_drive > most) {
        for (const auto &[id, t] : transfers)
            t->last_byte += began - last_drive;
    }

    for (const auto &[id, t] : transfers) {
        if (t->paused && !t->sink->full()) {
            t->paused = false;
            curl_easy_pause(t->handle.get(), CURLPAUSE_CONT);
        }
    }

    const auto run = [this] {
        int running = 0;
        if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK)
            throw transfer_error(std::string("libcurl failed: ") + curl_multi_strerror(code));
        int left = 0;
        bool any = false;
        while (const CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            transfer *t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            if (t) {
                finish(*t, message->data.result);
                any = true;
            }
        }
        return any;
    };
    if (!run()) {
        const int timeout = static_cast<int>(std::max<long long>(most.count(), 0));
        if (const CURLMcode code = curl_multi_poll(multi.get(), nullptr, 0, timeout, nullptr);
            code != CURLM_OK)
            throw transfer_error(std::string("libcurl failed: ") + curl_multi_strerror(code));
        run();
    }
    watch_stalls();
    last_drive = steady_clock::now();

    std::vector<transfer_id> ended;
    for (const auto &[id, t] : transfers) {
        if (t->ended)
            ended.push_back(id);
    }
    // A done function may start or cancel transfers: each is taken out before it is called.
    for (const transfer_id id : ended) {
        const auto found = transfers.find(id);
        if (found == transfers.end())
            continue;
        std::unique_ptr<transfer> t = std::move(found->second);
        transfers.erase(found);
        curl_multi_remove_handle(multi.get(), t->handle.get());

        transfer_result outcome;
        if (t->failure) {
            outcome.failure = t->failure;
        } else if (t->result != CURLE_OK) {
            const auto failed = [&](const std::string &reason, transfer_fault fault) {
                transfer_error failure("GET " + t->url + " failed: " + reason, fault);
                long followed = 0;
                failure.redirected = curl_easy_getinfo(t->handle.get(), CURLINFO_REDIRECT_COUNT,
                                                       &followed) == CURLE_OK &&
                                     followed > 0;
                return std::make_exception_ptr(failure);
            };
            if (t->too_large || t->result == CURLE_FILESIZE_EXCEEDED)
                outcome.failure =
                    failed("reply larger than " + std::to_string(t->size_limit) + " bytes",
                           transfer_fault::too_large);
            else
                outcome.failure =
                    failed(t->error_text.front() != '\0' ? t->error_text.data()
                                                         : curl_easy_strerror(t->result),
                           fault_of(t->result, t->begun));
        } else {
            outcome.head = head_of(t->handle.get());
        }
        if (t->done)
            t->done(outcome);
    }
}
