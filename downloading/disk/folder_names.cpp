#include "downloading/disk/folder_names.h"

#include "downloading/disk/utf8_path.h"
#include "downloading/failures.h"

#include <optional>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include "downloading/disk/win32_file_calls.h"
#include "downloading/disk/win32_file_error.h"

#include "downloading/disk/windows_api.h"
#endif

std::vector<std::filesystem::path> folder_names(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> names;
#if defined(_WIN32)
    std::optional<std::vector<std::wstring>> listed;
    DWORD code = ERROR_SUCCESS;
    try {
        listed = win32_folder_names(folder.wstring());
        code = ::GetLastError();
    } catch (const win32_file_error &failure) {
        throw disk_error(failure.what(), folder);
    }
    if (!listed)
        throw disk_error(win32_error("cannot list the folder", folder.wstring(), code).what(),
                         folder);
    names.assign(listed->begin(), listed->end());
#else
    std::error_code failed;
    for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed))
        names.push_back(it->path().filename());
    if (failed)
        throw disk_error("cannot list the folder " + utf8_of_path(folder) + ": " + failed.message(),
                         folder);
#endif
    return names;
}
