#include "downloading/disk/leftover_temporaries.h"

#include "downloading/disk/song_file.h"
#include "downloading/disk/utf8_path.h"
#include "downloading/stderr_line.h"

#include <algorithm>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include "downloading/disk/win32_file_calls.h"
#include "downloading/disk/win32_file_error.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The letters the writer draws from.
#if defined(_WIN32)
constexpr std::string_view drawn_letters = "0123456789abcdef";
#else
constexpr std::string_view drawn_letters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
#endif

bool is_drawn_letter(char c)
{
    return drawn_letters.find(c) != std::string_view::npos;
}

#if defined(_WIN32)
// Removes the temporary when this process could open it shared with no one: then no writer has
// it open. The delete goes through that handle, when it closes, so no one opens the file between.
void remove_if_unopened(const std::filesystem::path &path)
{
    win32_handle file = win32_open_alone_for_deleting(path.wstring());
    if (!file || !win32_is_plain_file(file.get()) || !win32_set_delete_on_close(file.get(), true))
        return;
    file.reset();
    stderr_line("removed " + utf8_of_path(path) + ", left by a run that ended unfinished");
}
#else
// The descriptor closed on every path.
class open_file {
public:
    explicit open_file(int fd)
        : fd(fd)
    {
    }
    ~open_file()
    {
        if (fd >= 0)
            ::close(fd);
    }
    open_file(const open_file &) = delete;
    open_file &operator=(const open_file &) = delete;

    int fd;
};

// Removes the temporary when this process could take its lock: then no writer holds it.
void remove_if_unlocked(const std::filesystem::path &path)
{
    // Never follows a link, never blocks on a FIFO.
    const open_file file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat about {};
    if (file.fd < 0 || ::fstat(file.fd, &about) != 0 || !S_ISREG(about.st_mode) ||
        !lock_temporary(file.fd))
        return;
    if (::unlink(path.c_str()) == 0)
        stderr_line("removed " + utf8_of_path(path) + ", left by a run that ended unfinished");
}
#endif

} // namespace

bool is_own_temporary(std::string_view file_name)
{
    if (file_name.size() != temporary_prefix.size() + temporary_letters + temporary_suffix.size() ||
        !file_name.starts_with(temporary_prefix) || !file_name.ends_with(temporary_suffix))
        return false;
    const std::string_view letters = file_name.substr(temporary_prefix.size(), temporary_letters);
    return std::all_of(letters.begin(), letters.end(), is_drawn_letter);
}

std::string new_temporary_name()
{
    // The system's own source: no state shared by the disk workers, none copied by a fork.
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, drawn_letters.size() - 1);
    std::string name(temporary_prefix);
    for (std::size_t i = 0; i < temporary_letters; ++i)
        name += drawn_letters[pick(random)];
    return name += temporary_suffix;
}

bool lock_temporary(int fd)
{
#if defined(_WIN32)
    (void)fd;
    return false;
#else
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET; // from 0 to the end, however long the file grows
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
#endif
}

void remove_leftover_temporaries(const std::filesystem::path &folder)
{
    folder_call_seen(folder);
#if defined(_WIN32)
    try {
        const auto names = win32_folder_names(folder.wstring());
        if (!names)
            return;
        for (const std::wstring &name : *names) {
            if (is_own_temporary(utf8(name)))
                remove_if_unopened(folder / name);
        }
    } catch (const win32_file_error &) {
        // a path the system cannot be given: the run says so when it writes there
    }
#else
    std::error_code failed;
    for (auto entry = std::filesystem::directory_iterator(folder, failed);
         !failed && entry != std::filesystem::directory_iterator(); entry.increment(failed)) {
        if (is_own_temporary(entry->path().filename().native()))
            remove_if_unlocked(entry->path());
    }
#endif
}
