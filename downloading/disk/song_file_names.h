#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Whether this system's file systems take two names that differ only in case for one.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
inline constexpr bool file_names_case_blind = true;
#else
inline constexpr bool file_names_case_blind = false;
#endif

// The file names of one folder's songs, given out in the playlist's order. The first song of a
// name keeps "<name>.mp3"; each later one whose name is taken, as the file system compares
// names, gets "<name> (2).mp3", "(3)", … as file managers number copies. The same songs in the
// same order always get the same names, so a second run finds its files again.
class song_file_names {
public:
    explicit song_file_names(bool case_blind = file_names_case_blind);

    QString claim(const QString &song_name);

private:
    bool case_blind;
    QSet<QString> taken;           // as the file system compares them
    QHash<QString, int> next_copy; // per first name: where counting goes on, so n copies cost O(n)

    QString compared(const QString &file_name) const;
};
