#pragma once

#include "downloading/net/http_client.h"
#include "downloading/stderr_line.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// A fault that may be gone a moment later. A refused certificate is never one.
inline bool is_transient(transfer_fault fault)
{
    return fault == transfer_fault::unreachable || fault == transfer_fault::cut_off;
}

// Runs the attempt, a GET of the address, and after a transient fault or an answer whose status
// is worth asking again for, runs it again after each of the waits in turn. The last answer is
// returned whatever its status. Every transfer_error that comes out is marked with the service
// it was for.
template <typename attempt_function>
auto tried_again(service_kind service, const std::string &address,
                 const std::vector<std::chrono::milliseconds> &waits,
                 const std::function<void(std::chrono::milliseconds)> &wait,
                 const std::function<bool(long status)> &worth_asking_again,
                 const attempt_function &attempt)
{
    for (std::size_t tries = 0;; ++tries) {
        try {
            auto answer = attempt();
            if (tries >= waits.size() || !worth_asking_again(answer.status))
                return answer;
            stderr_line("GET " + address + " answered status " + std::to_string(answer.status) +
                        "; trying again");
        } catch (transfer_error &failure) {
            failure.service = service;
            if (!is_transient(failure.fault) || tries >= waits.size())
                throw;
            stderr_line(std::string(failure.what()) + "; trying again");
        }
        wait(waits[tries]);
    }
}
