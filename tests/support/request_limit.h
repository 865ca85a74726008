#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

// How the music service rations a client: at most `per_second` requests answered in any second,
// code 406 past that; and a client refused more than `lockout_after` times within a minute is
// taken for a robot, answered -460 to everything from then on. Judged on the service's threads.
class request_limit {
public:
    using clock = std::chrono::steady_clock;

    request_limit(std::size_t per_second, std::size_t lockout_after)
        : per_second(per_second)
        , lockout_after(lockout_after)
    {
    }

    // The handler, answering only what the limit lets through.
    httplib::Server::Handler behind(httplib::Server::Handler served)
    {
        return [this, served = std::move(served)](const httplib::Request &request,
                                                  httplib::Response &response) {
            switch (judge()) {
            case verdict::served:
                served(request, response);
                return;
            case verdict::refused:
                response.set_content(R"({"code":406,"msg":"操作频繁，请稍候再试"})",
                                     "application/json");
                return;
            case verdict::locked_out:
                response.set_content(R"({"code":-460,"msg":"Cheating"})", "application/json");
                return;
            }
        };
    }

    std::size_t refusals() const
    {
        const std::lock_guard guard(lock);
        return refused_in_all;
    }
    bool locked_out() const
    {
        const std::lock_guard guard(lock);
        return locked;
    }

private:
    enum class verdict { served, refused, locked_out };

    verdict judge()
    {
        const std::lock_guard guard(lock);
        if (locked)
            return verdict::locked_out;
        const auto now = clock::now();
        while (!served_at.empty() && served_at.front() <= now - std::chrono::seconds(1))
            served_at.pop_front();
        if (served_at.size() < per_second) {
            served_at.push_back(now);
            return verdict::served;
        }
        ++refused_in_all;
        refused_at.push_back(now);
        while (refused_at.front() <= now - std::chrono::minutes(1))
            refused_at.pop_front();
        locked = refused_at.size() > lockout_after;
        return verdict::refused;
    }

    const std::size_t per_second;
    const std::size_t lockout_after;
    mutable std::mutex lock;
    std::deque<clock::time_point> served_at;  // of the last second
    std::deque<clock::time_point> refused_at; // of the last minute
    std::size_t refused_in_all = 0;
    bool locked = false;
};
