#include "downloading/disk/song_file_names.h"

#include "downloading/disk/path_safe_name.h"

#include <algorithm>
#include <functional>

#if defined(_WIN32)
#include "downloading/disk/windows_api.h"
#include "downloading/text/utf16.h"
#else
#include "downloading/text/ascii_case.h"
#endif

namespace {

#if defined(_WIN32)
// NTFS compares names by an upper-case table of its own, the same in every user's locale, as
// the system's ordinal comparison with case ignored does: names are equal as it finds them. They
// are hashed by the invariant locale's upper case, which like that comparison maps each UTF-16
// unit alone and follows no user's locale, so that equal names hash alike.
std::wstring invariant_upper(const std::wstring &name)
{
    if (name.empty())
        return name;
    const int size = static_cast<int>(name.size());
    std::wstring upper(name.size(), L'\0');
    upper.resize(static_cast<std::size_t>(::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE,
                                                          name.data(), size, upper.data(), size,
                                                          nullptr, nullptr, 0)));
    return upper;
}
#endif

} // namespace

std::size_t song_file_names::name_hash::operator()(const std::string &name) const
{
    if (!case_blind)
        return std::hash<std::string>{}(name);
#if defined(_WIN32)
    return std::hash<std::wstring>{}(invariant_upper(wide_of(name)));
#else
    return std::hash<std::string>{}(ascii_upper(name));
#endif
}

bool song_file_names::name_equal::operator()(const std::string &a, const std::string &b) const
{
    if (!case_blind)
        return a == b;
#if defined(_WIN32)
    const std::wstring wide_a = wide_of(a);
    const std::wstring wide_b = wide_of(b);
    return ::CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                                  static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
#else
    return ascii_upper(a) == ascii_upper(b);
#endif
}

song_file_names::song_file_names(bool case_blind)
    : taken(0, name_hash{case_blind}, name_equal{case_blind})
    , next_copy(0, name_hash{case_blind}, name_equal{case_blind})
{
}

std::string song_file_names::claim(const std::string &song_name)
{
    const std::string first = song_file_name(song_name);
    std::string name = first;
    if (taken.contains(first)) {
        int &copy = next_copy[first];
        copy = std::max(copy, 2);
        while (taken.contains(name = song_file_name(song_name, copy)))
            ++copy;
    }
    taken.insert(name);
    return name;
}

void song_file_names::mark_taken(const std::string &file_name)
{
    taken.insert(file_name);
}
