#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// A song file's bytes after the ID3v2 tag it begins with: the audio as saved. A song of which
// the service said nothing, not even its name, has no tag.
inline QByteArray song_audio(const QString &path)
{
    const QByteArray bytes = read_file(path);
    if (!bytes.startsWith("ID3") || bytes.size() < 10)
        return bytes;
    qsizetype size = 0;
    for (int at = 6; at < 10; ++at)
        size = (size << 7) | (static_cast<unsigned char>(bytes[at]) & 0x7f);
    return bytes.mid(10 + size);
}

// Everything in a folder, temporary files included.
inline QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Everything below a folder, temporary files included, as sorted relative paths. Links are
// listed, never followed.
inline QStringList tree(const QString &top)
{
    QStringList found;
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(top).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Writes a file for a test's starting state.
inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
