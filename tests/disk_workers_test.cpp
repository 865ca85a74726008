#include "downloading/disk/disk_workers.h"
#include "downloading/disk/song_writer.h"
#include "tests/support/folder_contents.h"
#include "tests/support/scratch_folder.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Told by the workers after each piece of work, so that a test waits for what it looks at, not
// for a while: a sync may take seconds on a loaded disk. The limit only keeps a writer that never
// ends from holding the suite; a test that meets it fails.
class pieces_done {
public:
    std::function<void()> told()
    {
        return [this] {
            // Taken, so that a test between its look and its wait misses no word.
            const std::scoped_lock held(lock);
            changed.notify_all();
        };
    }
    // Whether it held within the limit; looked at again after each piece of work.
    bool wait_for(const std::function<bool()> &holds)
    {
        std::unique_lock held(lock);
        return changed.wait_for(held, 120s, holds);
    }

private:
    std::mutex lock;
    std::condition_variable changed;
};

void wait_until_ended(pieces_done &done, const song_writer &writer)
{
    REQUIRE(done.wait_for([&] { return writer.ended(); }));
}

} // namespace

TEST_CASE("each line's work is done in its order, every line's before the workers end")
{
    constexpr int lines = 8;
    constexpr int pieces = 200;
    // No lock is needed: each inner vector is touched by one line's pieces only, which never
    // overlap, and it is read only after the workers are gone.
    std::vector<std::vector<int>> done(lines);
    {
        disk_workers workers(4);
        std::vector<std::shared_ptr<disk_workers::line>> each;
        each.reserve(lines);
        for (int l = 0; l < lines; ++l)
            each.push_back(workers.new_line());
        // Posted in turn across the lines, so 8 lines compete for 4 workers all the way through.
        for (int p = 0; p < pieces; ++p)
            for (int l = 0; l < lines; ++l)
                workers.post(each[static_cast<std::size_t>(l)],
                             [&done, l, p] { done[static_cast<std::size_t>(l)].push_back(p); });
    }
    for (const std::vector<int> &line : done) {
        REQUIRE(line.size() == std::size_t{pieces});
        // Each number from 0 to 199 is posted once, so the right size together with sorted order
        // means the exact order of posting.
        CHECK(std::is_sorted(line.begin(), line.end()));
    }
}

TEST_CASE("a piece held up holds up only its own line")
{
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    bool other_done = false;
    std::atomic<bool> held_line_went_on{false};
    {
        // Two workers, so that one stays free for the other line while the first is blocked.
        disk_workers workers(2);
        const auto held = workers.new_line();
        const auto other = workers.new_line();
        workers.post(held, [&] {
            std::unique_lock waiting(lock);
            changed.wait_for(waiting, 10s, [&] { return release; });
        });
        workers.post(held, [&] { held_line_went_on = true; });
        workers.post(other, [&] {
            const std::scoped_lock done(lock);
            other_done = true;
            changed.notify_all();
        });

        std::unique_lock waiting(lock);
        // Waiting gives up the lock, without which the other line's piece could not report itself
        // done.
        changed.wait_for(waiting, 10s, [&] { return other_done; });
        CHECK(other_done);
        // Still under the lock and before release is set, so the held piece cannot have ended and
        // the one behind it must not have started.
        CHECK_FALSE(held_line_went_on);
        CHECK_FALSE(workers.idle());
        release = true;
        changed.notify_all();
        // The held piece needs this lock back before it can return from its wait.
        waiting.unlock();
        // What a run's end waits for, pumping, before it ends the workers.
        for (int i = 0; i < 2000 && !workers.idle(); ++i)
            std::this_thread::sleep_for(5ms);
        CHECK(workers.idle());
        CHECK(held_line_went_on);
    }
}

TEST_CASE("workers end as asked, run after run, whether idle or busy when asked")
{
    // A run's end waits for its workers: one that missed the call would hold the window for ever.
    std::atomic<int> done{0};
    for (int run = 0; run < 300; ++run) {
        disk_workers workers(4);
        if (run % 2 == 0)
            workers.post(workers.new_line(), [&done] { ++done; });
    }
    // The even runs of 300 post one piece each, so 150 shows that none was dropped when its
    // workers were ended straight after.
    CHECK(done == 150);
}

TEST_CASE("a song has its name only once finished, whole")
{
    const scratch_folder folder;
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    pieces_done done;
    disk_workers workers(1, done.told());
    // The one worker held, so that the folder is looked at before the file is made: on Windows
    // the file has a name of its own, a temporary one, from then on.
    workers.post(workers.new_line(), [&] {
        std::unique_lock waiting(lock);
        changed.wait_for(waiting, 120s, [&] { return release; });
    });
    song_writer song(workers, folder.path(), "TAG.");
    song.append("audio ", 6);
    song.append("bytes", 5);
    CHECK(everything_in(folder.path()).empty());
    {
        const std::scoped_lock held(lock);
        release = true;
    }
    changed.notify_all();
    // Not named before finish(), whatever was written.
    REQUIRE(done.wait_for([&] { return song.waiting() == 0; }));
    const std::vector<std::string> written = everything_in(folder.path());
    CHECK(std::find(written.begin(), written.end(), "歌.mp3") == written.end());
#if !defined(_WIN32)
    CHECK(written.empty());
#endif
    song.finish("歌.mp3");
    wait_until_ended(done, song);
    CHECK(song.ending() == song_download::ending::saved);
    CHECK(everything_in(folder.path()) == std::vector<std::string>{"歌.mp3"});
    CHECK(read_all(folder / "歌.mp3") == "TAG.audio bytes");
    CHECK(song.waiting() == 0);
}

TEST_CASE("a song given up leaves nothing")
{
    const scratch_folder folder;
    {
        disk_workers workers(1);
        song_writer song(workers, folder.path(), "TAG.");
        // Ends without finish(): the song goes first, then the workers, and the folder is looked
        // at only after both.
        song.append("audio", 5);
    }
    CHECK(everything_in(folder.path()).empty());
}

TEST_CASE("a name that is taken is kept, the song then takes another, and a file of tags alone is "
          "no song")
{
    const scratch_folder folder;
    std::ofstream(folder / "歌.mp3") << "old";
    pieces_done done;
    disk_workers workers(2, done.told());
    song_writer taken(workers, folder.path(), "TAG.");
    taken.append("audio", 5);
    taken.finish("歌.mp3");
    song_writer tags_only(workers, folder.path(), "TAG.");
    tags_only.finish("空.mp3");
    wait_until_ended(done, taken);
    wait_until_ended(done, tags_only);
    CHECK(taken.ending() == song_download::ending::name_taken);
    CHECK(tags_only.ending() == song_download::ending::no_audio);
    CHECK(read_all(folder / "歌.mp3") == "old");
    // Given the next name, the song is saved there, whole.
    taken.finish("歌 (2).mp3");
    wait_until_ended(done, taken);
    CHECK(taken.ending() == song_download::ending::saved);
    CHECK(everything_in(folder.path()) == std::vector<std::string>{"歌 (2).mp3", "歌.mp3"});
    CHECK(read_all(folder / "歌 (2).mp3") == "TAG.audio");
}

TEST_CASE("a file beside the song is written as it is, under its name")
{
    const scratch_folder folder;
    pieces_done done;
    disk_workers workers(1, done.told());
    const std::string text = "\xef\xbb\xbf[00:01.00]ID3 TAG\n";
    const song_writer lyrics(workers, folder.path(), text, "歌.lrc");
    wait_until_ended(done, lyrics);
    CHECK(lyrics.ending() == song_download::ending::saved);
    CHECK(read_all(folder / "歌.lrc") == text);
}

TEST_CASE("a folder that cannot be written ends the song with its disk error")
{
    const scratch_folder folder;
    pieces_done done;
    disk_workers workers(1, done.told());
    song_writer song(workers, folder / "gone", "TAG.");
    song.append("audio", 5);
    wait_until_ended(done, song);
    CHECK_THROWS_AS((void)song.ending(), disk_error);
    // What is handed over after the failure is counted off all the same.
    song.append("more", 4);
    done.wait_for([&] { return song.waiting() == 0; });
    CHECK(song.waiting() == 0);
}
