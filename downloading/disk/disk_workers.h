#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The threads of a run that do its file work, so that the window's thread never waits for the
// disk. Each file's work goes into a line of its own and is done in that order, one piece at a
// time; the lines of different files are done beside one another, so that a sync that a slow
// device holds up holds up only its own file.
class disk_workers {
public:
    class line;

    // woken is called on a worker after each piece of work, to wake whoever waits for it.
    disk_workers(std::size_t threads, std::function<void()> woken = {});
    // Does everything handed over, then ends.
    ~disk_workers();
    disk_workers(const disk_workers &) = delete;
    disk_workers &operator=(const disk_workers &) = delete;

    // A new line of work, for one file.
    std::shared_ptr<line> new_line();
    // Work that must not throw: it keeps its own failure for the one who handed it over.
    void post(const std::shared_ptr<line> &into, std::function<void()> work);
    // Whether every piece of work handed over is done, so that ending waits for nothing.
    bool idle();

private:
    void serve();
    // Lets the workers end once all work handed over is done, and waits for them.
    void end();

    std::function<void()> woken;
    std::mutex lock;
    // A flag under the lock rather than std::stop_token: MinGW-w64's GCC 12 can miss the wake-up
    // of the semaphore that a stop callback's removal waits on, which left a worker, and so the
    // end of a run, waiting for ever.
    std::condition_variable more;
    bool ending = false;
    std::size_t pieces_left = 0;             // handed over and not yet done
    std::deque<std::shared_ptr<line>> ready; // lines with work, none of it being done
    std::vector<std::thread> threads;        // last, so that they start on a whole object
};

class disk_workers::line {
    friend class disk_workers;
    std::deque<std::function<void()>> work; // under the workers' lock
    bool busy = false;                      // ready, or one of its pieces being done
};
