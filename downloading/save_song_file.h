#pragma once

#include <QIODevice>
#include <QString>
#include <QTemporaryFile>

#include <stdexcept>

// A folder or file of the run could not be made or written.
class disk_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the folder and any missing folder above it.
void make_folder(const QString &path);

// A song's file while its bytes arrive, whole or not at all: a temporary file in the folder that
// becomes the song's file only when saved, and is removed otherwise.
class song_file {
public:
    explicit song_file(const QString &folder);

    QIODevice &device() { return file; }
    qint64 size() const { return file.size(); }

    // Syncs the bytes to disk, then moves them to the name in the folder without ever replacing
    // what is there. Returns false, leaving the existing entry untouched, when the name was taken
    // in the meantime.
    bool save_as(const QString &file_name);

private:
    // libcurl hands over the bytes in pieces as large as QFile's buffer, which would only copy
    // each of them once more: the file is written unbuffered.
    class unbuffered_file : public QTemporaryFile {
    public:
        using QTemporaryFile::QTemporaryFile;
        bool open() { return QTemporaryFile::open(ReadWrite | Unbuffered); }
    };

    QString folder;
    unbuffered_file file;
};
