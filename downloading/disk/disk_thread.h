#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The one thread of a run that does its file work, in the order it is handed over. One thread,
// not a pool: a folder's files go to one disk, whose syncs take their turn anyway, and each
// file's work stays in its order without a lock of its own.
class disk_thread {
public:
    // woken is called on the disk thread after each piece of work, to wake whoever waits for it.
    explicit disk_thread(std::function<void()> woken = {});
    // Does what was handed over, then ends.
    ~disk_thread();
    disk_thread(const disk_thread &) = delete;
    disk_thread &operator=(const disk_thread &) = delete;

    // Work that must not throw: it keeps its own failure for the one who handed it over.
    void post(std::function<void()> work);

private:
    void serve(const std::stop_token &stop);

    std::function<void()> woken;
    std::mutex lock;
    std::condition_variable_any more;
    std::deque<std::function<void()>> queue;
    std::jthread thread; // last, so that it starts on a whole object and ends first
};
