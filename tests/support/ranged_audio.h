#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How a host answers one request for a song's bytes, the answer worked out by hand so that each
// case is what its test says.
struct ranged_answer {
    enum class to_range {
        honoured,     // 206, from the byte asked for to the end
        ignored,      // 200, the whole body
        unsatisfiable // 416, no body
    };
    std::shared_ptr<const std::string> body;
    std::string etag = "\"v1\"";
    to_range range = to_range::honoured;
    // Bytes of this answer's body sent before the connection is dropped; all when past its end.
    std::size_t cut_after = std::string::npos;
};

// The byte a "Range: bytes=<from>-" asks from; none without one.
inline std::optional<std::size_t> range_from(const httplib::Request &request)
{
    const std::string range = request.get_header_value("Range");
    constexpr std::string_view unit = "bytes=";
    if (!range.starts_with(unit) || !range.ends_with('-'))
        return std::nullopt;
    return std::stoull(range.substr(unit.size(), range.size() - unit.size() - 1));
}

// A handler that answers its n-th request (0 the first) as the plan says for it.
inline httplib::Server::Handler ranged_audio(std::function<ranged_answer(std::size_t n)> plan)
{
    auto count = std::make_shared<std::atomic<std::size_t>>(0);
    return [plan = std::move(plan), count](const httplib::Request &request,
                                           httplib::Response &response) {
        const ranged_answer answer = plan((*count)++);
        // The library would cut a body to the Range itself; here the answer does.
        const_cast<httplib::Request &>(request).ranges.clear();
        const std::size_t size = answer.body->size();
        const std::optional<std::size_t> from = range_from(request);
        response.set_header("ETag", answer.etag);
        response.set_header("Accept-Ranges", "bytes");
        if (from && answer.range == ranged_answer::to_range::unsatisfiable) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        std::size_t start = 0;
        response.status = 200;
        if (from && answer.range == ranged_answer::to_range::honoured) {
            start = std::min(*from, size);
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                     std::to_string(size - 1) + "/" +
                                                     std::to_string(size));
        }
        const std::size_t sent = std::min(size - start, answer.cut_after);
        response.set_content_provider(
            size - start, "audio/mpeg",
            [body = answer.body, start, sent](std::size_t offset, std::size_t,
                                              httplib::DataSink &sink) {
                if (offset >= sent)
                    return false; // the connection dropped
                constexpr std::size_t piece = std::size_t{64} << 10;
                return sink.write(body->data() + start + offset, std::min(piece, sent - offset));
            });
    };
}
