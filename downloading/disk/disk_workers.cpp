#include "downloading/disk/disk_workers.h"

#include <utility>

disk_workers::disk_workers(std::size_t threads_, std::function<void()> woken_)
    : woken(std::move(woken_))
{
    threads.reserve(threads_);
    try {
        for (std::size_t i = 0; i < threads_; ++i)
            threads.emplace_back([this] { serve(); });
    } catch (...) {
        end();
        throw;
    }
}

disk_workers::~disk_workers()
{
    end();
}

void disk_workers::end()
{
    {
        const std::scoped_lock held(lock);
        ending = true;
    }
    more.notify_all();
    for (std::thread &thread : threads)
        thread.join();
    threads.clear();
}

std::shared_ptr<disk_workers::line> disk_workers::new_line()
{
    return std::make_shared<line>();
}

void disk_workers::post(const std::shared_ptr<line> &into, std::function<void()> work)
{
    {
        const std::scoped_lock held(lock);
        into->work.push_back(std::move(work));
        ++pieces_left;
        if (into->busy)
            return;
        into->busy = true;
        ready.push_back(into);
    }
    more.notify_one();
}

bool disk_workers::idle()
{
    const std::scoped_lock held(lock);
    return pieces_left == 0;
}

void disk_workers::serve()
{
    std::unique_lock held(lock);
    for (;;) {
        // The end stops a worker only once no work is left to start; a line still being done is
        // put back by its worker, which then does the rest.
        more.wait(held, [&] { return !ready.empty() || ending; });
        if (ready.empty())
            return;
        const std::shared_ptr<line> doing = std::move(ready.front());
        ready.pop_front();
        std::function<void()> work = std::move(doing->work.front());
        doing->work.pop_front();

        held.unlock();
        work();
        if (woken)
            woken();
        held.lock();
        --pieces_left;

        if (doing->work.empty()) {
            doing->busy = false;
        } else {
            ready.push_back(doing);
            more.notify_one();
        }
    }
}
