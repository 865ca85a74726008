#include "downloading/http_client.h"

#include <algorithm>
#include <mutex>

namespace {

// A hostile Content-Length must not make us allocate before any byte has arrived.
constexpr qsizetype max_reserve = qsizetype{512} * 1024 * 1024;

struct receiving {
    CURL *handle;
    QByteArray *body;
    QIODevice *device; // when set, the body goes here instead
    std::chrono::seconds stall_limit;
    curl_off_t bytes_seen = -1;
    std::chrono::steady_clock::time_point last_byte = std::chrono::steady_clock::now();
    bool stalled = false;
    bool device_refused = false;
};

// Fails the transfer when no byte has moved for the stall limit; slow but steady ones go on.
int watch_for_stall(void *user, curl_off_t /*download_total*/, curl_off_t received,
                    curl_off_t /*upload_total*/, curl_off_t sent)
{
    auto *transfer = static_cast<receiving *>(user);
    const auto now = std::chrono::steady_clock::now();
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
            into->device_refused = true;
            return 0;
        }
        return bytes;
    }
    if (into->body->isEmpty()) {
        curl_off_t declared = -1;
        if (curl_easy_getinfo(into->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) ==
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

void global_init()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw transfer_error("libcurl could not be initialised");
    });
}

} // namespace

template <typename T> void http_client::set(CURLoption option, T value)
{
    const CURLcode code = curl_easy_setopt(handle.get(), option, value);
    if (code != CURLE_OK)
        throw transfer_error(std::string("libcurl option refused: ") + curl_easy_strerror(code));
}

http_client::http_client(const QMap<QString, QString> &headers, const QString &ca_file,
                         std::chrono::milliseconds connect_timeout,
                         std::chrono::seconds stall_timeout_)
    : ca_path(ca_file.toStdString())
    , stall_timeout(stall_timeout_)
{
    global_init();
    handle.reset(curl_easy_init());
    if (!handle)
        throw transfer_error("libcurl could not create a handle");

    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const std::string line = (it.key() + QStringLiteral(": ") + it.value()).toStdString();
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

http_reply http_client::get(const QString &url, redirects allowed, QIODevice &body_into)
{
    return fetch(url, allowed, &body_into);
}

http_reply http_client::fetch(const QString &url, redirects allowed, QIODevice *body_into)
{
    http_reply reply;
    receiving into{handle.get(), &reply.body, body_into, stall_timeout};
    const std::string address = url.toStdString();
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_REDIR_PROTOCOLS_STR, allowed == redirects::https_only ? "https" : "http,https");
    set(CURLOPT_WRITEDATA, &into);
    set(CURLOPT_XFERINFODATA, &into);

    error_text.front() = '\0';
    const CURLcode code = curl_easy_perform(handle.get());
    if (code != CURLE_OK) {
        std::string reason =
            into.stalled ? "no data for " + std::to_string(stall_timeout.count()) + " s"
            : into.device_refused
                ? "cannot store the body: " + body_into->errorString().toStdString()
            : error_text.front() != '\0' ? error_text.data()
                                         : curl_easy_strerror(code);
        throw transfer_error("GET " + address + " failed: " + reason);
    }

    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    const char *type = nullptr;
    if (curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        reply.content_type = QString::fromLatin1(type);
    return reply;
}
