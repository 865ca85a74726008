#include "downloading/disk/song_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include "downloading/disk/win32_song_file.h"
#endif

namespace {

std::string native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

// Started every few MiB while a song arrives, so that when its last byte comes only the tail
// is left to wait for.
constexpr qint64 write_back_step = qint64{4} << 20;

void start_write_back(int fd, qint64 from, qint64 length)
{
#if defined(Q_OS_LINUX)
    // Only a hint: the sync before the name is given is what counts.
    (void)::sync_file_range(fd, from, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)from, (void)length;
#endif
}

bool sync_data(int fd)
{
#if defined(Q_OS_LINUX)
    return ::fdatasync(fd) == 0;
#elif defined(Q_OS_UNIX)
    return ::fsync(fd) == 0;
#else
    (void)fd;
    return true;
#endif
}

#if defined(Q_OS_WIN)
// A failure of the system's file calls is the run's failure to write in that folder.
template <typename call_function>
auto as_disk_error(const QString &folder, const call_function &call)
{
    try {
        return call();
    } catch (const win32_file_error &failure) {
        throw disk_error(failure.what(), folder);
    }
}
#endif

} // namespace

void make_folder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw disk_error("cannot make the folder " + native(path), path);
}

void sync_folder(const QString &path)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)path; // NTFS journals its names itself
#endif
}

song_file::song_file(QString folder_, unnamed mode)
    : folder(std::move(folder_))
{
#if defined(O_TMPFILE)
    if (mode == unnamed::when_possible) {
        fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // A file system without unnamed files takes the named temporary file below.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            fail("cannot create a file in " + native(folder));
        if (fd >= 0)
            return;
    }
#elif defined(Q_OS_WIN)
    (void)mode;
    system_file = as_disk_error(folder, [&] {
        return std::make_unique<win32_song_file>(
            QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()).toStdWString());
    });
    return;
#else
    (void)mode;
#endif
    named = std::make_unique<QTemporaryFile>(
        QDir(folder).filePath(QStringLiteral(".melvoran-XXXXXX.part")));
    // Unbuffered: the pieces from the network are large already.
    if (!named->open())
        throw disk_error("cannot create a file in " + native(folder) + ": " +
                             named->errorString().toStdString(),
                         folder);
}

song_file::~song_file()
{
#if defined(Q_OS_UNIX)
    if (fd >= 0)
        ::close(fd); // never linked: the system frees it
#endif
}

void song_file::fail(const std::string &doing) const
{
    throw disk_error(doing + ": " + std::strerror(errno), folder);
}

void song_file::write(const char *data, qint64 size)
{
#if defined(Q_OS_UNIX)
    if (fd >= 0) {
        for (qint64 at = 0; at < size;) {
            const ssize_t done = ::write(fd, data + at, static_cast<size_t>(size - at));
            if (done < 0 && errno == EINTR)
                continue;
            if (done < 0)
                fail("cannot write into " + native(folder));
            at += done;
        }
    }
#endif
#if defined(Q_OS_WIN)
    if (system_file)
        as_disk_error(folder, [&] { system_file->write(data, static_cast<std::size_t>(size)); });
#endif
    if (named && named->write(data, size) != size)
        throw disk_error("cannot write " + native(named->fileName()) + ": " +
                             named->errorString().toStdString(),
                         folder);
    written += size;
    if (written - written_back >= write_back_step && (fd >= 0 || named)) {
        start_write_back(fd >= 0 ? fd : named->handle(), written_back, written - written_back);
        written_back = written;
    }
}

bool song_file::commit(const QString &file_name)
{
    const QString target = QDir(folder).filePath(file_name);
#if defined(O_TMPFILE)
    if (fd >= 0) {
        if (!sync_data(fd))
            fail("cannot sync " + native(target) + " to disk");
        // linkat() never replaces: an existing name fails with EEXIST. The /proc form needs no
        // privilege, unlike AT_EMPTY_PATH.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const QByteArray name = QFile::encodeName(target);
        int linked =
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT && !QFileInfo(folder).isDir())
            fail("cannot save " + native(target));
        if (linked != 0 && errno == ENOENT) // no /proc
            linked = ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
        if (linked == 0)
            return true;
        if (errno == EEXIST)
            return false;
        fail("cannot save " + native(target));
    }
#elif defined(Q_OS_WIN)
    if (system_file)
        return as_disk_error(folder, [&] { return system_file->commit(file_name.toStdWString()); });
#endif
    if (!named->flush())
        throw disk_error(
            "cannot write " + native(target) + ": " + named->errorString().toStdString(), folder);
    // Data still in the page cache would be lost by a power cut just after the move.
    if (!sync_data(named->handle()))
        fail("cannot sync " + native(target) + " to disk");
    // QTemporaryFile::rename never falls back to copying, and the move refuses to replace.
    if (!named->rename(target)) {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            return false;
        throw disk_error(
            "cannot save " + native(target) + ": " + named->errorString().toStdString(), folder);
    }
    named->setAutoRemove(false);
    return true;
}
