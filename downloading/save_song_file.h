#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A folder or file of the run could not be made or written.
class disk_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the folder and any missing folder above it.
void make_folder(const QString &path);

// Writes the bytes under the name in the folder, whole or not at all: into a temporary file
// there, synced to disk, then moved to the name without ever replacing what is there. Returns
// false, leaving the existing entry untouched, when the name was taken in the meantime.
bool save_song_file(const QString &folder, const QString &file_name, const QByteArray &bytes);
