#pragma once

#include "downloading/disk/disk_workers.h"

#include <atomic>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

// What work handed to the disk workers for its result gave back, for the thread that waits for
// it: read only once done.
template <typename result> struct worker_outcome {
    // The result, or what the work threw.
    const result &get() const
    {
        if (failure)
            std::rethrow_exception(failure);
        return value;
    }

    std::atomic<bool> done{false};
    result value{};             // written before done
    std::exception_ptr failure; // likewise
};

// Hands the work to a line of its own; what it returns or throws is kept in the outcome, which
// lives as long as either side holds it. Work without a result gives std::monostate.
template <typename work_function> auto post_for_outcome(disk_workers &disk, work_function work)
{
    using returned = std::invoke_result_t<work_function &>;
    using kept = std::conditional_t<std::is_void_v<returned>, std::monostate, returned>;
    auto outcome = std::make_shared<worker_outcome<kept>>();
    disk.post(disk.new_line(), [outcome, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<returned>)
                work();
            else
                outcome->value = work();
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    });
    return outcome;
}
