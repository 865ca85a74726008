/*
 * Exercises a file that gets its final name when it is complete: write fills it, truncate cuts it
 * back, commit or replace names it, and destroying it without either leaves nothing behind. The
 * cases work on real scratch folders and judge by the listing and the bytes found there, most of
 * them once for each way of holding the unfinished file. Outside Windows they also kill a child
 * process in the middle of a write and change the umask. The last case checks which names count as
 * the program's own temporaries, the rule that clearing up after a crash depends on.
 */
#include "downloading/disk/song_file.h"

#include "downloading/disk/leftover_temporaries.h"
#include "downloading/disk/utf8_path.h"
#include "tests/support/doctest_values.h"
#include "tests/support/folder_contents.h"
#include "tests/support/scratch_folder.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Where the system gives a file without a name; Windows names it, hidden, until commit.
#if defined(_WIN32)
constexpr bool unnamed_files = false;
#else
constexpr bool unnamed_files = true;
#endif

// Every case runs with a file without a name, where the system has them, and with the named
// temporary file that file systems without O_TMPFILE get.
struct mode_case {
    // Also the name of the subcase. Doctest tells subcases on one line apart by name, so two modes
    // with the same text would run as one.
    const char *what;
    song_file::unnamed mode;
};

const std::vector<mode_case> modes{
    {"unnamed", song_file::unnamed::when_possible},
    {"named temporary", song_file::unnamed::never},
};

} // namespace

TEST_CASE("saves the pieces under the name only once complete")
{
    // Doctest enters one subcase per run and repeats the case until each mode has had its turn,
    // with a fresh folder each time.
    for (const mode_case &c : modes) {
        SUBCASE(c.what)
        {
            const scratch_folder folder;
            // Past the write-back step, with bytes that text would mangle.
            std::string bytes(9 << 20, '\0');
            // 0xff cannot occur in UTF-8, and a carriage return is what newline translation would
            // touch.
            bytes.front() = '\xff';
            bytes.back() = '\r';

            {
                song_file file(folder.path(), c.mode);
                // Outside Windows this needs a scratch folder on a file system with O_TMPFILE; the
                // named fallback would fail the check.
                CHECK(file.is_unnamed() ==
                      (unnamed_files && c.mode == song_file::unnamed::when_possible));
                // The 9,437,184 bytes go in as 31 pieces of 300,000 and a last one of 137,184,
                // which the min cuts to size.
                for (std::size_t at = 0; at < bytes.size(); at += 300'000)
                    file.write(bytes.data() + at, static_cast<std::int64_t>(std::min<std::size_t>(
                                                      300'000, bytes.size() - at)));
                const std::vector<std::string> meanwhile = everything_in(folder.path());
                // The named mode may show its temporary here, so the check common to both modes is
                // that the final name is absent.
                CHECK(std::find(meanwhile.begin(), meanwhile.end(), "歌.mp3") == meanwhile.end());
                if (file.is_unnamed())
                    CHECK(meanwhile.empty());
                CHECK(file.commit("歌.mp3"));
                // Looked at while the file is still open: the commit itself has to remove the
                // temporary name, not the destructor.
                CHECK(everything_in(folder.path()) == std::vector<std::string>{"歌.mp3"});
            }
            // Still there once the file is closed, whole.
            CHECK(everything_in(folder.path()) == std::vector<std::string>{"歌.mp3"});
            CHECK(read_all(folder / "歌.mp3") == bytes);
        }
    }
}

TEST_CASE("never replaces what is there, and takes another name then")
{
    for (const mode_case &c : modes) {
        SUBCASE(c.what)
        {
            const scratch_folder folder;
            std::ofstream(folder / "a.mp3", std::ios::binary) << "mine";
            {
                song_file file(folder.path(), c.mode);
                file.write("theirs", 6);
                // A taken name is reported by false, not by an exception, and leaves the content
                // in place so that the caller can try another name.
                CHECK(!file.commit("a.mp3"));
                // Still whole, for a name of its own.
                CHECK(file.commit("a (2).mp3"));
            }
            CHECK(everything_in(folder.path()) == std::vector<std::string>{"a (2).mp3", "a.mp3"});
            CHECK(read_all(folder / "a.mp3") == "mine");
            CHECK(read_all(folder / "a (2).mp3") == "theirs");
        }
    }
}

TEST_CASE("a file given up leaves nothing")
{
    for (const mode_case &c : modes) {
        SUBCASE(c.what)
        {
            const scratch_folder folder;
            {
                song_file file(folder.path(), c.mode);
                file.write("half a song", 11);
            }
            // The destructor ran without a commit, so even the named temporary has to be gone.
            CHECK(everything_in(folder.path()).empty());
        }
    }
}

TEST_CASE("a file cut back to its first bytes goes on from there")
{
    for (const mode_case &c : modes) {
        SUBCASE(c.what)
        {
            const scratch_folder folder;
            // Past the write-back step, so that the cut comes behind bytes already on their way.
            const std::string cut_off(5 << 20, 'x');
            {
                song_file file(folder.path(), c.mode);
                file.write("tag", 3);
                file.write(cut_off.data(), static_cast<std::int64_t>(cut_off.size()));
                // The next write must land at offset 3. Were the position left at 5,242,883, a gap
                // of zero bytes would come before the new text.
                file.truncate(3);
                file.write("whole song", 10);
                CHECK(file.commit("歌.mp3"));
            }
            CHECK(read_all(folder / "歌.mp3") == "tagwhole song");
        }
    }
}

TEST_CASE("a missing folder is a disk error")
{
    for (const mode_case &c : modes) {
        SUBCASE(c.what)
        {
            const scratch_folder parent;
            const fs::path folder = parent / "gone";
            try {
                // The constructor itself has to throw, before anything is written. FAIL throws a
                // type of its own, so the handler below does not swallow it.
                song_file file(folder, c.mode);
                FAIL("a file was made in a missing folder");
            } catch (const disk_error &failure) {
                CHECK(failure.folder == folder);
            }
            // The missing folder must not have been created along the way.
            CHECK(everything_in(parent.path()).empty());
        }
    }
}

TEST_CASE("make_folder refuses a file in the way")
{
    const scratch_folder parent;
    std::ofstream(parent / "f").put('x');
    // A regular file cannot hold a folder, so the path below it cannot be made.
    CHECK_THROWS_AS(make_folder(parent / "f" / "sub"), disk_error);
    make_folder(parent / "a" / "b");
    CHECK(fs::is_directory(parent / "a" / "b"));
}

#if !defined(_WIN32)
TEST_CASE("a temporary of a crashed run is removed, nothing else is")
{
    scratch_folder folder;
    // A run killed while it wrote: its temporary stays, no longer locked.
    const pid_t child = ::fork();
    REQUIRE(child >= 0);
    // The child must not return into the test runner, which would run the remaining cases a second
    // time; it ends by the signal or by _exit.
    if (child == 0) {
        try {
            // SIGKILL cannot be caught and runs no destructors, so the named temporary stays on
            // disk while the system drops the lock.
            song_file crashed(folder.path(), song_file::unnamed::never);
            crashed.write("half", 4);
            ::raise(SIGKILL);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    REQUIRE(::waitpid(child, &status, 0) == child);
    // False if the child threw and reached _exit, which stops the case before it judges a leftover
    // that was not made by a kill.
    REQUIRE(WIFSIGNALED(status));
    const std::vector<std::string> left = everything_in(folder.path());
    REQUIRE(left.size() == 1);
    CHECK(is_own_temporary(left.front()));

    // One being written now, by this process: its lock keeps it.
    song_file writing(folder.path(), song_file::unnamed::never);
    writing.write("whole", 5);
    // Near misses of the temporary's shape: five and seven letters instead of six, no leading dot,
    // a further extension, a hyphen among the letters, and an ordinary song.
    const std::vector<std::string> others{
        ".melvoran-abc12.part",      ".melvoran-abc1234.part", "melvoran-abc123.part",
        ".melvoran-abc123.part.mp3", ".melvoran-ab-123.part",  "晴天.mp3",
    };
    for (const std::string &name : others)
        std::ofstream(folder / name) << "keep";
    // This name and the link's do have the right shape, six letters or digits, so it is their
    // being a folder and a link that must spare them.
    fs::create_directory(folder / ".melvoran-folder.part");
    fs::create_symlink(folder / "晴天.mp3", folder / ".melvoran-link01.part");
    // Taken before the clearing, with the temporary still being written in it; the crashed run's
    // file is the one entry expected to go.
    std::vector<std::string> kept = everything_in(folder.path());
    kept.erase(std::find(kept.begin(), kept.end(), left.front()));

    remove_leftover_temporaries(folder.path());

    CHECK(everything_in(folder.path()) == kept);
    // Succeeds if the clearing left the open file's temporary in place.
    REQUIRE(writing.commit("whole.mp3"));
    CHECK(read_all(folder / "whole.mp3") == "whole");
    // The link pointed at this song, so its content also shows that the link was not followed.
    CHECK(read_all(folder / "晴天.mp3") == "keep");
}

// The permission bits of a file.
mode_t mode_of(const fs::path &path)
{
    struct stat about {};
    REQUIRE(::stat(path.c_str(), &about) == 0);
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    return about.st_mode & 07777;
}

// The process's umask for one case, then the one before again.
struct umask_set {
    // umask returns the mask it replaces, which is kept for the destructor. The mask belongs to
    // the whole process, not to this thread.
    explicit umask_set(mode_t mask)
        : before(::umask(mask))
    {
    }
    ~umask_set() { ::umask(before); }
    // A copy would put the old mask back a second time, perhaps over a newer one.
    umask_set(const umask_set &) = delete;
    umask_set &operator=(const umask_set &) = delete;
    mode_t before;
};

TEST_CASE("a file has the mode the umask gives a new file")
{
    struct row {
        mode_t mask;
        mode_t mode;
    };
    // The expected mode is 0666 without the mask's bits: 0666 with 027 taken away is 0640.
    const std::vector<row> rows{{022, 0644}, {027, 0640}, {077, 0600}};
    for (const mode_case &c : modes) {
        SUBCASE(c.what)
        {
            for (const row &r : rows) {
                CAPTURE(r.mask);
                const scratch_folder folder;
                {
                    // Made before the file and so destroyed after it: the mask holds from creation
                    // through commit.
                    const umask_set masked(r.mask);
                    song_file file(folder.path(), c.mode);
                    file.write("song", 4);
                    REQUIRE(file.commit("a.mp3"));
                }
                CHECK(mode_of(folder / "a.mp3") == r.mode);
            }
        }
    }
    SUBCASE("replacing a file")
    {
        for (const row &r : rows) {
            CAPTURE(r.mask);
            const scratch_folder folder;
            std::ofstream(folder / "a.m3u8") << "older";
            // The older file has 0600, so the 0644 and 0640 rows show that the mode comes from the
            // umask and not from the file replaced.
            fs::permissions(folder / "a.m3u8", fs::perms::owner_read | fs::perms::owner_write);
            {
                const umask_set masked(r.mask);
                song_file file(folder.path(), song_file::unnamed::never);
                file.write("list", 4);
                // Unlike commit, this takes a name that is already in use.
                file.replace("a.m3u8");
            }
            CHECK(read_all(folder / "a.m3u8") == "list");
            CHECK(mode_of(folder / "a.m3u8") == r.mode);
        }
    }
}

#endif

// Each system's writer draws its own letters; a name of the other's shape is not this one's.
TEST_CASE("the names of Melvoran's own temporaries")
{
    struct row {
        std::string name;
        bool own_on_linux;
        bool own_on_windows;
    };
    // One shape has six letters or digits of either case, the other sixteen lowercase hexadecimal
    // digits. The other rows break one part each, such as the length, the leading dot, the ending
    // or a letter past f.
    const std::vector<row> rows{
        {".melvoran-a1B2c3.part", true, false},
        {".melvoran-a1B2c.part", false, false},
        {".melvoran-a1B2c3.parts", false, false},
        {"melvoran-a1B2c3.part", false, false},
        {".melvoran-a1 2c3.part", false, false},
        {".melvoran-a1B2c3", false, false},
        {".melvoran-0123456789abcdef.part", false, true},
        {".melvoran-0123456789ABCDEF.part", false, false},
        {".melvoran-0123456789abcdeg.part", false, false},
        {".melvoran-0123456789abcde.part", false, false},
        {".melvoran-0123456789abcdef0.part", false, false},
        {".melvoran-0123456789abcdef.partial", false, false},
        {"melvoran-0123456789abcdef.part", false, false},
    };
#if defined(_WIN32)
    constexpr bool on_windows = true;
#else
    constexpr bool on_windows = false;
#endif
    for (const row &r : rows) {
        CAPTURE(r.name);
        CHECK(is_own_temporary(r.name) == (on_windows ? r.own_on_windows : r.own_on_linux));
    }
    // A new one is of the shape, its letters drawn afresh each time.
    const std::string first = new_temporary_name();
    CHECK(is_own_temporary(first));
    CHECK(new_temporary_name() != first);
}
