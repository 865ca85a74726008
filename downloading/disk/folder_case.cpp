#include "downloading/disk/folder_case.h"

#include "downloading/disk/leftover_temporaries.h"
#include "downloading/disk/song_file_names.h"
#include "downloading/text/ascii_case.h"

#include <cerrno>
#include <string>

#if defined(_WIN32)
#include "downloading/disk/win32_file_calls.h"
#include "downloading/disk/windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The name in upper case: a temporary's prefix is in lower case, so the result always differs
// from it.
std::string other_case(const std::string &name)
{
    return ascii_upper(name);
}

// A random name is taken only by chance: a few tries, never an endless loop.
constexpr int name_tries = 100;

} // namespace

#if defined(_WIN32)
bool folder_is_case_blind(const std::filesystem::path &folder)
{
    for (int tries = 0; tries < name_tries; ++tries) {
        const std::string name = new_temporary_name();
        const std::wstring made = (folder / name).wstring();
        win32_handle file = win32_create_new_file(made);
        if (!file) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return file_names_case_blind;
        }
        bool blind = false;
        if (const win32_handle other =
                win32_open_for_reading((folder / other_case(name)).wstring())) {
            BY_HANDLE_FILE_INFORMATION a{};
            BY_HANDLE_FILE_INFORMATION b{};
            blind = ::GetFileInformationByHandle(file.get(), &a) &&
                    ::GetFileInformationByHandle(other.get(), &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
        }
        file.reset();
        (void)win32_delete_file(made);
        return blind;
    }
    return file_names_case_blind;
}
#else
bool folder_is_case_blind(const std::filesystem::path &folder)
{
    for (int tries = 0; tries < name_tries; ++tries) {
        const std::string name = new_temporary_name();
        const std::filesystem::path made = folder / name;
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return file_names_case_blind;
        // Locked, so that the sweep of another run in the folder leaves it be.
        (void)lock_temporary(fd);
        struct stat own {};
        struct stat other {};
        const bool blind = ::fstat(fd, &own) == 0 &&
                           ::stat((folder / other_case(name)).c_str(), &other) == 0 &&
                           own.st_dev == other.st_dev && own.st_ino == other.st_ino;
        (void)::unlink(made.c_str());
        ::close(fd);
        return blind;
    }
    return file_names_case_blind;
}
#endif
