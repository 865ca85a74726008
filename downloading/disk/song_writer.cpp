#include "downloading/disk/song_writer.h"

#include <utility>

song_writer::song_writer(disk_workers &disk_, std::filesystem::path folder, std::string tag,
                         std::optional<std::chrono::milliseconds> track_length)
    : disk(disk_)
    , own_line(disk.new_line())
    , shared(std::make_shared<state>(std::move(folder), std::move(tag), track_length))
{
    post([](state &s) { s.download.open(); });
}

song_writer::song_writer(disk_workers &disk_, std::filesystem::path folder, std::string bytes,
                         std::string file_name)
    : disk(disk_)
    , own_line(disk.new_line())
    , shared(std::make_shared<state>(std::move(folder), std::string(), std::nullopt))
{
    post([bytes = std::move(bytes)](state &s) {
        s.download.open();
        s.download.take_as_is(bytes.data(), bytes.size());
    });
    finish(std::move(file_name));
}

song_writer::~song_writer()
{
    if (!finishing)
        shared->abandoned = true;
    // The file is closed, and an unnamed one freed, where it was written: after its naming, if
    // one was handed over, or once its name was found taken.
    disk.post(own_line, [kept = shared] { kept->download.close(); });
}

void song_writer::post(std::function<void(state &)> work, std::int64_t handed_over)
{
    disk.post(own_line, [kept = shared, work = std::move(work), handed_over] {
        state &s = *kept;
        if (!s.abandoned && !s.ended) {
            try {
                work(s);
            } catch (...) {
                const std::scoped_lock held(s.lock);
                s.failure = std::current_exception();
                s.download.close();
                s.ended = true;
            }
        }
        // Counted off also when the file has failed or was given up, so that its transfer,
        // paused for a full queue, goes on to its end.
        s.waiting -= handed_over;
    });
}

void song_writer::append(const char *data, std::size_t size)
{
    append(std::string(data, size));
}

void song_writer::append(std::string bytes)
{
    const auto size = static_cast<std::int64_t>(bytes.size());
    shared->waiting += size;
    auto take = [piece = std::move(bytes)](state &s) {
        s.download.take(piece.data(), piece.size());
    };
    post(std::move(take), size);
}

void song_writer::start_over()
{
    post([](state &s) { s.download.start_over(); });
}

void song_writer::finish(std::string file_name)
{
    finishing = true;
    // A name found taken ended it; what it holds waits for the next.
    shared->ended = false;
    post([file_name = std::move(file_name)](state &s) {
        const song_download::ending how = s.download.commit(file_name);
        if (how != song_download::ending::name_taken)
            s.download.close();
        const std::scoped_lock held(s.lock);
        s.how = how;
        s.audio_length = s.download.audio_length();
        s.ended = true;
    });
}

song_download::ending song_writer::ending() const
{
    const std::scoped_lock held(shared->lock);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
    return shared->how;
}

std::optional<std::chrono::milliseconds> song_writer::audio_length() const
{
    const std::scoped_lock held(shared->lock);
    return shared->audio_length;
}
