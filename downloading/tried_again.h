#pragma once

#include "downloading/http_client.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <vector>

// A fault that may be gone a moment later. A refused certificate is never one.
inline bool is_transient(transfer_fault fault)
{
    return fault == transfer_fault::unreachable || fault == transfer_fault::cut_off;
}

// Runs the attempt, and after a transient fault runs it again after each of the waits in turn.
// Every transfer_error that comes out is marked with the service it was for.
template <typename attempt_function>
auto tried_again(service_kind service, const std::vector<std::chrono::milliseconds> &waits,
                 const std::function<void(std::chrono::milliseconds)> &wait,
                 const attempt_function &attempt)
{
    for (std::size_t tries = 0;; ++tries) {
        try {
            return attempt();
        } catch (transfer_error &failure) {
            failure.service = service;
            if (!is_transient(failure.fault) || tries >= waits.size())
                throw;
            std::cerr << "melvoran: " << failure.what() << "; trying again\n";
        }
        wait(waits[tries]);
    }
}
