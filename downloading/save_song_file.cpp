#include "downloading/save_song_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

std::string native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

// Data still in the page cache would be lost by a power cut just after the move.
void sync_to_disk(QTemporaryFile &file)
{
#if defined(Q_OS_UNIX)
    if (::fsync(file.handle()) != 0)
        throw disk_error("cannot sync " + native(file.fileName()) + " to disk");
#elif defined(Q_OS_WIN)
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(file.fileName()).utf16()),
                      GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool synced = handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    if (!synced)
        throw disk_error("cannot sync " + native(file.fileName()) + " to disk");
#else
    (void)file;
#endif
}

// Makes the new name itself durable.
void sync_folder(const QString &folder)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
}

} // namespace

void make_folder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw disk_error("cannot make the folder " + native(path));
}

bool save_song_file(const QString &folder, const QString &file_name, const QByteArray &bytes)
{
    const QString target = QDir(folder).filePath(file_name);
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".melvoran-XXXXXX.part")));
    if (!file.open())
        throw disk_error("cannot create a file in " + native(folder) + ": " +
                         file.errorString().toStdString());
    // Held whole in memory, the body still goes out in pieces: one write(2) of several MiB into
    // the page cache was measured several times slower than the same bytes in 1 MiB writes.
    constexpr qsizetype piece = qsizetype{1} << 20;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const qsizetype length = std::min(piece, bytes.size() - at);
        if (file.write(bytes.constData() + at, length) != length)
            throw disk_error("cannot write " + native(target) + ": " +
                             file.errorString().toStdString());
    }
    if (!file.flush())
        throw disk_error("cannot write " + native(target) + ": " +
                         file.errorString().toStdString());
    sync_to_disk(file);
    // QTemporaryFile::rename never falls back to copying, and the move refuses to replace.
    if (!file.rename(target)) {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            return false;
        throw disk_error("cannot save " + native(target) + ": " + file.errorString().toStdString());
    }
    file.setAutoRemove(false);
    sync_folder(folder);
    return true;
}
