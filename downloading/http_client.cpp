/*
 * Fetches one address at a time with blocking GETs over one reused libcurl handle. The constructor
 * sets the options that hold for every request; fetch(), behind both get() overloads, adds the
 * address, the redirect schemes and a receiving record, then performs the transfer. Meanwhile
 * libcurl calls write_body and watch_for_stall, which note in that record why they stopped a
 * transfer. libcurl is reached through the table of curl(), whether linked or loaded at run time.
 */
#include "downloading/http_client.h"

#if defined(MELVORAN_LOAD_CURL_AT_FIRST_USE)
#include <QLibrary>
#endif

#include <algorithm>

namespace {

// The libcurl functions the client calls.
struct curl_functions {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

#if defined(MELVORAN_LOAD_CURL_AT_FIRST_USE)
template <typename F> void resolve(QLibrary &library, const char *name, F &into)
{
    into = reinterpret_cast<F>(library.resolve(name));
    if (!into)
        throw transfer_error(std::string("libcurl has no ") + name);
}

curl_functions load_curl()
{
    // Loaded at the first transfer instead of with the program: mapping libcurl and the two dozen
    // libraries it needs took longer at start-up than making the whole window.
    QLibrary library(QStringLiteral("curl"), 4);
    if (!library.load())
        throw transfer_error("libcurl could not be loaded: " + library.errorString().toStdString());
    curl_functions functions;
    resolve(library, "curl_global_init", functions.global_init);
    resolve(library, "curl_easy_init", functions.easy_init);
    resolve(library, "curl_easy_cleanup", functions.easy_cleanup);
    resolve(library, "curl_easy_setopt", functions.easy_setopt);
    resolve(library, "curl_easy_perform", functions.easy_perform);
    resolve(library, "curl_easy_getinfo", functions.easy_getinfo);
    resolve(library, "curl_easy_strerror", functions.easy_strerror);
    resolve(library, "curl_slist_append", functions.slist_append);
    resolve(library, "curl_slist_free_all", functions.slist_free_all);
    // QLibrary does not unload in its destructor, so the pointers stay valid after library goes
    // out of scope.
    return functions;
}
#else
curl_functions load_curl()
{
    // Filled by position: the order here must match the fields of curl_functions.
    return {&::curl_global_init,   &::curl_easy_init,    &::curl_easy_cleanup,
            &::curl_easy_setopt,   &::curl_easy_perform, &::curl_easy_getinfo,
            &::curl_easy_strerror, &::curl_slist_append, &::curl_slist_free_all};
}
#endif

// libcurl, loaded and initialised once; a failure is tried again at the next transfer.
const curl_functions &curl()
{
    static const curl_functions functions = [] {
        curl_functions loaded = load_curl();
        if (loaded.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw transfer_error("libcurl could not be initialised");
        return loaded;
    }();
    return functions;
}

// A hostile Content-Length must not make us allocate before any byte has arrived.
constexpr qsizetype max_reserve = qsizetype{512} * 1024 * 1024;

struct receiving {
    CURL *handle;
    QByteArray *body;
    QIODevice *device; // when set, the body goes here instead
    std::chrono::seconds stall_limit;
    // No real count is -1, so the first progress call, even with 0 bytes moved, counts as movement
    // and restarts the clock.
    curl_off_t bytes_seen = -1;
    std::chrono::steady_clock::time_point last_byte = std::chrono::steady_clock::now();
    bool stalled = false;
    bool device_refused = false;
    QString device_error{};
};

// Fails the transfer when no byte has moved for the stall limit; slow but steady ones go on.
int watch_for_stall(void *user, curl_off_t /*download_total*/, curl_off_t received,
                    curl_off_t /*upload_total*/, curl_off_t sent)
{
    auto *transfer = static_cast<receiving *>(user);
    const auto now = std::chrono::steady_clock::now();
    // Both directions count, so sending the request is movement too. With a limit of 30 s, a total
    // first seen at 10 s and unchanged since ends the transfer at the first call from 40 s on.
    if (received + sent != transfer->bytes_seen) {
        transfer->bytes_seen = received + sent;
        transfer->last_byte = now;
    } else if (now - transfer->last_byte >= transfer->stall_limit) {
        transfer->stalled = true;
        return 1;
    }
    return 0;
}

size_t write_body(char *data, size_t size, size_t count, void *user)
{
    auto *into = static_cast<receiving *>(user);
    const size_t bytes = size * count;
    if (into->device) {
        if (into->device->write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
            // A count other than bytes makes libcurl fail the transfer, so the device's own reason
            // is kept for fetch() to report.
            into->device_refused = true;
            into->device_error = into->device->errorString();
            return 0;
        }
        return bytes;
    }
    if (into->body->isEmpty()) {
        // An empty body means the first piece, with the headers already read. The declared length
        // is just a hint: 2 GiB declared reserves 512 MiB, and append() grows the body when more
        // arrives, as a decoded reply may.
        curl_off_t declared = -1;
        if (curl().easy_getinfo(into->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) ==
                CURLE_OK &&
            declared > 0)
            into->body->reserve(
                static_cast<qsizetype>(std::min<curl_off_t>(declared, max_reserve)));
    }
    try {
        into->body->append(data, static_cast<qsizetype>(bytes));
    } catch (const std::bad_alloc &) {
        return 0; // curl reports a write error instead of an exception crossing C code
    }
    return bytes;
}

} // namespace

void http_client::handle_deleter::operator()(CURL *handle) const
{
    curl().easy_cleanup(handle);
}

void http_client::list_deleter::operator()(curl_slist *list) const
{
    curl().slist_free_all(list);
}

template <typename T> void http_client::set(CURLoption option, T value)
{
    // A C variadic call converts nothing to the type libcurl expects: a flag must come as a long,
    // 1L and not 1.
    const CURLcode code = curl().easy_setopt(handle.get(), option, value);
    if (code != CURLE_OK)
        throw transfer_error(std::string("libcurl option refused: ") + curl().easy_strerror(code));
}

http_client::http_client(const QMap<QString, QString> &headers, const QString &ca_file,
                         std::chrono::milliseconds connect_timeout,
                         std::chrono::seconds stall_timeout_)
    : ca_path(ca_file.toStdString())
    , stall_timeout(stall_timeout_)
{
    handle.reset(curl().easy_init());
    if (!handle)
        throw transfer_error("libcurl could not create a handle");

    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const std::string line = (it.key() + QStringLiteral(": ") + it.value()).toStdString();
        // The append copies line. On null the old list is untouched and header_list still frees
        // it. On success a list that had entries comes back with the same head, so the old pointer
        // is released first: reset() alone would free the list just grown.
        curl_slist *grown = curl().slist_append(header_list.get(), line.c_str());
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
    // No overall limit, so a long song on a slow line still finishes; a silent peer is caught
    // by the stall watch instead.
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, watch_for_stall);
    set(CURLOPT_WRITEFUNCTION, write_body);
}

http_reply http_client::get(const QString &url, redirects allowed)
{
    return fetch(url, allowed, nullptr);
}

// The body is written before the caller learns the status, so an error page such as a 404's lands
// in the device too.
http_reply http_client::get(const QString &url, redirects allowed, QIODevice &body_into)
{
    return fetch(url, allowed, &body_into);
}

http_reply http_client::fetch(const QString &url, redirects allowed, QIODevice *body_into)
{
    http_reply reply;
    // libcurl is given the address of this record, which ends with the call, so each fetch must
    // set both data pointers again before performing.
    receiving into{handle.get(), &reply.body, body_into, stall_timeout};
    const std::string address = url.toStdString();
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_REDIR_PROTOCOLS_STR, allowed == redirects::https_only ? "https" : "http,https");
    set(CURLOPT_WRITEDATA, &into);
    set(CURLOPT_XFERINFODATA, &into);

    // Cleared so that a failure without details does not report the text of an earlier one.
    error_text.front() = '\0';
    const CURLcode code = curl().easy_perform(handle.get());
    if (code != CURLE_OK) {
        // The callbacks' reasons come first, as libcurl knows a stall or a refused write only as a
        // callback's abort; then its detailed text, then the general one for the code.
        std::string reason =
            into.stalled          ? "no data for " + std::to_string(stall_timeout.count()) + " s"
            : into.device_refused ? "cannot store the body: " + into.device_error.toStdString()
            : error_text.front() != '\0' ? error_text.data()
                                         : curl().easy_strerror(code);
        throw transfer_error("GET " + address + " failed: " + reason);
    }

    // An HTTP error is not a failed transfer: a 404 returns normally with status 404.
    curl().easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    const char *type = nullptr;
    // The type string belongs to the handle, so it is copied before the next transfer; it is null
    // when none was declared.
    if (curl().easy_getinfo(handle.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.content_type = QString::fromLatin1(type);
    return reply;
}
