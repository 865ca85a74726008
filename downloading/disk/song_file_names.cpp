#include "downloading/disk/song_file_names.h"

#include "downloading/disk/path_safe_name.h"

#include <algorithm>

song_file_names::song_file_names(bool case_blind_)
    : case_blind(case_blind_)
{
}

QString song_file_names::compared(const QString &file_name) const
{
    return case_blind ? file_name.toCaseFolded() : file_name;
}

QString song_file_names::claim(const QString &song_name)
{
    const QString first = song_file_name(song_name);
    QString name = first;
    if (taken.contains(compared(first))) {
        int &copy = next_copy[compared(first)];
        copy = std::max(copy, 2);
        while (taken.contains(compared(name = song_file_name(song_name, copy))))
            ++copy;
    }
    taken.insert(compared(name));
    return name;
}
