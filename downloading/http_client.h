#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QString>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include <curl/curl.h>

// A transfer that did not complete: no connection, TLS refused, a limit hit, a cut-off body.
class transfer_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct http_reply {
    long status = 0;
    QString content_type; // as declared by the final reply, empty when none
    QByteArray body;      // content coding undone
};

// Which schemes a request may be redirected to.
enum class redirects { https_only, http_or_https };

// Blocking HTTP(S) GET over one reused libcurl handle: requests to one host share a connection.
// Certificates and host names are always verified; redirects are followed up to ten times.
class http_client {
public:
    http_client(const QMap<QString, QString> &headers, const QString &ca_file,
                std::chrono::milliseconds connect_timeout, std::chrono::seconds stall_timeout);

    http_reply get(const QString &url, redirects allowed);
    // The same, but the body goes to the device as it arrives and the reply's body stays empty.
    // A write the device refuses fails the transfer.
    http_reply get(const QString &url, redirects allowed, QIODevice &body_into);

private:
    struct handle_deleter {
        void operator()(CURL *handle) const;
    };
    struct list_deleter {
        void operator()(curl_slist *list) const;
    };

    template <typename T> void set(CURLoption option, T value);
    http_reply fetch(const QString &url, redirects allowed, QIODevice *body_into);

    std::unique_ptr<CURL, handle_deleter> handle;
    std::unique_ptr<curl_slist, list_deleter> header_list;
    std::string ca_path;
    std::chrono::seconds stall_timeout;
    std::array<char, CURL_ERROR_SIZE> error_text{};
};
