#include "downloading/disk/song_file.h"

#include "downloading/disk/leftover_temporaries.h"
#include "downloading/disk/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include "downloading/disk/entry_kind.h"
#include "downloading/disk/win32_file_calls.h"
#include "downloading/disk/win32_song_file.h"
#include "downloading/disk/windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Started every few MiB while a song arrives, so that when its last byte comes only the tail
// is left to wait for.
constexpr std::int64_t write_back_step = std::int64_t{4} << 20;

#if !defined(_WIN32)
void start_write_back(int fd, std::int64_t from, std::int64_t length)
{
#if defined(__linux__)
    // Only a hint: the sync before the name is given is what counts.
    (void)::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)from, (void)length;
#endif
}

bool sync_data(int fd)
{
#if defined(__linux__)
    return ::fdatasync(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

// Whether the name still leads to the open file.
bool names_file(const char *name, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::stat(name, &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// A new hidden temporary in the folder, open for writing, or -1 with errno set. Its mode is
// what the umask gives a new file, as an unnamed one's, so that a media server the user lets
// read the folder can read the song; mkstemp's files are the owner's alone. The kernel applies
// the umask: reading it here would mean setting it under the other workers' feet.
int create_temporary(const std::filesystem::path &folder, std::filesystem::path &name)
{
    // A random name is taken only by chance: a few tries, never an endless loop.
    constexpr int name_tries = 100;
    for (int tries = 0; tries < name_tries; ++tries) {
        name = folder / new_temporary_name();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the file its name without replacing what is there: 1 done, 0 the name is taken, -1 failed.
int rename_no_replace(const std::filesystem::path &from, const std::filesystem::path &to)
{
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // A second link never replaces either; the temporary name then goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? 0 : -1;
    (void)::unlink(from.c_str());
    return 1;
}
#endif

#if defined(_WIN32)
// A failure of the system's file calls is the run's failure to write in that folder.
template <typename call_function>
auto as_disk_error(const std::filesystem::path &folder, const call_function &call)
{
    try {
        return call();
    } catch (const win32_file_error &failure) {
        throw disk_error(failure.what(), folder);
    }
}
#endif

std::function<void(const std::filesystem::path &)> &sync_observer()
{
    static std::function<void(const std::filesystem::path &)> observer;
    return observer;
}

std::function<void(const std::filesystem::path &)> &folder_observer()
{
    static std::function<void(const std::filesystem::path &)> observer;
    return observer;
}

std::function<void(const std::filesystem::path &)> &write_observer()
{
    static std::function<void(const std::filesystem::path &)> observer;
    return observer;
}

} // namespace

void observe_folder_calls(std::function<void(const std::filesystem::path &folder)> observer)
{
    folder_observer() = std::move(observer);
}

void folder_call_seen(const std::filesystem::path &folder)
{
    if (folder_observer())
        folder_observer()(folder);
}

void observe_syncs(std::function<void(const std::filesystem::path &named)> observer)
{
    sync_observer() = std::move(observer);
}

void observe_writes(std::function<void(const std::filesystem::path &folder)> observer)
{
    write_observer() = std::move(observer);
}

void make_folder(const std::filesystem::path &path)
{
    folder_call_seen(path);
#if defined(_WIN32)
    // The system makes one folder at a time: the missing ones, from the top down.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = path; at.has_relative_path() && !is_folder(at);
         at = at.parent_path())
        missing.push_back(at);
    as_disk_error(path, [&] {
        for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
            const bool made = win32_create_folder(at->wstring());
            const DWORD code = ::GetLastError();
            if (!made && !is_folder(*at))
                throw win32_error("cannot make the folder", at->wstring(), code);
        }
    });
#else
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    if (failed || !std::filesystem::is_directory(path))
        throw disk_error("cannot make the folder " + utf8_of_path(path) +
                             (failed ? ": " + failed.message() : std::string()),
                         path);
#endif
}

void sync_folder(const std::filesystem::path &path)
{
    folder_call_seen(path);
#if defined(_WIN32)
    (void)path; // NTFS journals its names itself
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#endif
}

song_file::song_file(std::filesystem::path folder_, unnamed mode)
    : folder(std::move(folder_))
{
#if defined(_WIN32)
    (void)mode;
    system_file = as_disk_error(folder, [&] {
        return std::make_unique<win32_song_file>(std::filesystem::absolute(folder).wstring());
    });
#else
#if defined(O_TMPFILE)
    if (mode == unnamed::when_possible) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // A file system without unnamed files takes the hidden named file below.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            fail("cannot create a file in " + utf8_of_path(folder));
        if (fd >= 0)
            return;
    }
#else
    (void)mode;
#endif
    // Another run's sweep may open a new temporary before its writer locks it, take the lock
    // and remove it: the file is this one's once locked and still under its name.
    for (int tries = 0;; ++tries) {
        std::filesystem::path name;
        fd = create_temporary(folder, name);
        if (fd < 0)
            fail("cannot create a file in " + utf8_of_path(folder));
        // Where locks are not to be had, no sweep can take one either.
        const bool swept =
            lock_temporary(fd) ? !names_file(name.c_str(), fd) : errno == EAGAIN || errno == EACCES;
        if (!swept) {
            temporary = std::move(name);
            return;
        }
        ::close(fd);
        fd = -1;
        if (tries == 3)
            fail("cannot keep a file in " + utf8_of_path(folder));
    }
#endif
}

song_file::~song_file()
{
#if !defined(_WIN32)
    if (fd >= 0)
        ::close(fd); // an unnamed file is freed by the system
    if (!temporary.empty())
        (void)::unlink(temporary.c_str());
#endif
}

void song_file::fail(const std::string &doing) const
{
    throw disk_error(doing + ": " + std::strerror(errno), folder);
}

void song_file::write(const char *data, std::int64_t size)
{
    if (write_observer())
        write_observer()(folder);
#if defined(_WIN32)
    as_disk_error(folder, [&] { system_file->write(data, static_cast<std::size_t>(size)); });
#else
    for (std::int64_t at = 0; at < size;) {
        const ssize_t done = ::write(fd, data + at, static_cast<size_t>(size - at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            fail("cannot write into " + utf8_of_path(folder));
        at += done;
    }
#endif
    written += size;
#if !defined(_WIN32)
    if (written - written_back >= write_back_step) {
        start_write_back(fd, written_back, written - written_back);
        written_back = written;
    }
#endif
}

void song_file::truncate(std::int64_t size)
{
#if defined(_WIN32)
    as_disk_error(folder, [&] { system_file->truncate(size); });
#else
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0 ||
        ::lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0)
        fail("cannot cut back a file in " + utf8_of_path(folder));
#endif
    written = size;
    written_back = std::min(written_back, size);
}

void song_file::replace(const std::string &file_name)
{
    const std::filesystem::path target = folder / path_of_utf8(file_name);
#if defined(_WIN32)
    as_disk_error(folder, [&] { system_file->replace(target.filename().wstring()); });
#else
    if (temporary.empty())
        throw std::logic_error("an unnamed file cannot replace another");
    if (!sync_data(fd))
        fail("cannot sync " + utf8_of_path(target) + " to disk");
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        fail("cannot save " + utf8_of_path(target));
    temporary.clear();
#endif
}

bool song_file::commit(const std::string &file_name)
{
    const std::filesystem::path target = folder / path_of_utf8(file_name);
    if (sync_observer())
        sync_observer()(target);
#if defined(_WIN32)
    return as_disk_error(folder, [&] { return system_file->commit(target.filename().wstring()); });
#else
    if (!sync_data(fd))
        fail("cannot sync " + utf8_of_path(target) + " to disk");
    if (temporary.empty()) {
        // linkat() never replaces: an existing name fails with EEXIST. The /proc form needs no
        // privilege, unlike AT_EMPTY_PATH.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT && !std::filesystem::is_directory(folder))
            fail("cannot save " + utf8_of_path(target));
        if (linked != 0 && errno == ENOENT) // no /proc
            linked = ::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH);
        if (linked == 0)
            return true;
        if (errno == EEXIST)
            return false;
        fail("cannot save " + utf8_of_path(target));
    }
    const int renamed = rename_no_replace(temporary, target);
    if (renamed < 0)
        fail("cannot save " + utf8_of_path(target));
    if (renamed > 0)
        temporary.clear();
    return renamed > 0;
#endif
}
