#include "downloading/disk/song_file_names.h"

#include "downloading/disk/path_safe_name.h"

#include <algorithm>

#if defined(_WIN32)
#include "downloading/disk/windows_api.h"
#include "downloading/text/utf16.h"
#endif

std::string case_folded(const std::string &file_name)
{
#if defined(_WIN32)
    // The same mapping NTFS applies to names, code point by code point.
    std::wstring wide = wide_of(file_name);
    if (!wide.empty())
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return utf8_of_wide(wide);
#else
    std::string folded = file_name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return folded;
#endif
}

song_file_names::song_file_names(bool case_blind_)
    : case_blind(case_blind_)
{
}

std::string song_file_names::compared(const std::string &file_name) const
{
    return case_blind ? case_folded(file_name) : file_name;
}

std::string song_file_names::claim(const std::string &song_name)
{
    const std::string first = song_file_name(song_name);
    std::string name = first;
    if (taken.contains(compared(first))) {
        int &copy = next_copy[compared(first)];
        copy = std::max(copy, 2);
        while (taken.contains(compared(name = song_file_name(song_name, copy))))
            ++copy;
    }
    taken.insert(compared(name));
    return name;
}

void song_file_names::mark_taken(const std::string &file_name)
{
    taken.insert(compared(file_name));
}
