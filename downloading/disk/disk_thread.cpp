#include "downloading/disk/disk_thread.h"

#include <utility>

disk_thread::disk_thread(std::function<void()> woken_)
    : woken(std::move(woken_))
    , thread([this](const std::stop_token &stop) { serve(stop); })
{
}

disk_thread::~disk_thread()
{
    thread.request_stop();
    thread.join();
}

void disk_thread::post(std::function<void()> work)
{
    {
        const std::scoped_lock held(lock);
        queue.push_back(std::move(work));
    }
    more.notify_one();
}

void disk_thread::serve(const std::stop_token &stop)
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock held(lock);
            // A stop ends the thread only once the queue is empty.
            more.wait(held, stop, [&] { return !queue.empty(); });
            if (queue.empty())
                return;
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
        if (woken)
            woken();
    }
}
