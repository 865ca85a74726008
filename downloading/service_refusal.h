#pragma once

#include <QtGlobal>

#include <optional>
#include <stdexcept>

// The music service refused a lookup: for a while (it asked us to wait, and kept asking), or
// with a code of its own, as it answers clients it takes for robots.
class service_refusal : public std::runtime_error {
public:
    service_refusal(const std::string &what, std::optional<qint64> code)
        : std::runtime_error(what)
        , code(code)
    {
    }
    std::optional<qint64> code; // none: it only asked to wait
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
