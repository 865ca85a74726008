#pragma once

// Every way a run can fail, each a type of its own: stop_message() words them for the user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// How a transfer failed, as far as the user can do something about it.
enum class transfer_fault {
    unreachable, // no such host, refused, reset before the reply began
    certificate, // the peer's certificate or host name was refused
    cut_off,     // stalled, broken off or reset in the middle of the reply
    too_large,   // beyond the limit of what the request may bring
    redirect,    // a redirect loop, or one to a scheme the request may not take
    other,
};

// Which of the outside services a request went to, as the user knows them.
enum class service_kind { music, audio };

// A transfer that did not complete: no connection, TLS refused, a limit hit, a cut-off body.
class transfer_error : public std::runtime_error {
public:
    transfer_error(const std::string &what, transfer_fault fault = transfer_fault::other)
        : std::runtime_error(what)
        , fault(fault)
    {
    }
    transfer_fault fault;
    service_kind service = service_kind::audio; // set by whoever sent the request
    // Whether it failed at an address a redirect led to, not at the request's own host.
    bool redirected = false;
};

// The music service refused a lookup: for a while (it asked us to wait, and kept asking), or
// with a code of its own, as it answers clients it takes for robots.
class service_refusal : public std::runtime_error {
public:
    service_refusal(const std::string &what, std::optional<std::int64_t> code)
        : std::runtime_error(what)
        , code(code)
    {
    }
    std::optional<std::int64_t> code; // none: it only asked to wait
};

// The music service kept answering with a server error (500, 502, 504), tried again each time.
class service_unavailable : public std::runtime_error {
public:
    service_unavailable(const std::string &what, long status)
        : std::runtime_error(what)
        , status(status)
    {
    }
    long status;
};

// A reply of the music service that the program cannot use.
class unusable_reply : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reply is not JSON at all: the service did not answer as the music API does.
class not_json_error : public unusable_reply {
public:
    using unusable_reply::unusable_reply;
};

// A field the lookup reads is missing or of the wrong kind.
class reply_field_error : public unusable_reply {
public:
    using unusable_reply::unusable_reply;
};

// A folder or file of the run could not be made or written.
class disk_error : public std::runtime_error {
public:
    disk_error(const std::string &what, std::filesystem::path folder)
        : std::runtime_error(what)
        , folder(std::move(folder))
    {
    }
    std::filesystem::path folder; // absolute: where the run could not write
};

// The user ended the run by closing the window: not a failure.
class run_ended : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
