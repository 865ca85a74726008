// The names the Linux suite made safe, created on a Windows file system: each must come back
// exactly as given, as one regular file. Argument: the names file, UTF-16LE with a byte order
// mark, each name ended by CRLF (a lone CR or LF stays in the name, for Windows to refuse).

#include "check.h"
#include "scratch_folder.h"

#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> read_names(const wchar_t *path, std::string &problem)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xff\xfe") != 0 || bytes.size() % 2 != 0) {
        problem = "not UTF-16LE with a byte order mark";
        return {};
    }
    std::wstring text;
    for (std::size_t at = 2; at < bytes.size(); at += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    std::vector<std::wstring> names;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        names.push_back(text.substr(start, end - start));
    if (start != text.size())
        problem = "the last name has no line end";
    return names;
}

// What Windows's own file systems give a meaning that Wine, on a Linux file system, does not:
// "a:b" names the stream b of the file a, and the ports COM1..COM9 and LPT1..LPT9 have
// superscript twins. Wine creates such names as they are, so they are refused here.
std::string meaning_wine_lacks(const std::wstring &name)
{
    if (name.find(L':') != std::wstring::npos)
        return "a stream of a file on NTFS";
    std::wstring base = name.substr(0, name.find(L'.'));
    while (base.ends_with(L' '))
        base.pop_back();
    for (wchar_t &c : base)
        c = static_cast<wchar_t>(std::towupper(c));
    if (base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
        (base[3] == L'\u00b9' || base[3] == L'\u00b2' || base[3] == L'\u00b3'))
        return "a device";
    return {};
}

// Created through the plain path, as any program would, so that the system's rules for
// devices, streams and trailing dots and spaces apply; a "\\?\" path would bypass them.
void check_name(const std::wstring &folder, const std::wstring &name)
{
    const std::string context = shown(name);
    const std::string meaning = meaning_wine_lacks(name);
    CHECK_IN(meaning.empty(), context + ": on Windows, " + meaning);
    const owned_handle file =
        owned(::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    CHECK_IN(file != nullptr,
             context + ": " + win32_error("cannot create", name, ::GetLastError()).what());
    if (!file)
        return;
    CHECK_IN(::GetFileType(file.get()) == FILE_TYPE_DISK, context + ": opened a device");

    const std::vector<folder_entry> found = entries(folder);
    std::string seen;
    for (const folder_entry &entry : found)
        seen += " [" + shown(entry.name) + "]";
    CHECK_IN(found.size() == 1 && found[0].name == name, context + ": the folder holds" + seen);
    for (const folder_entry &entry : found)
        CHECK_IN(!(entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                       FILE_ATTRIBUTE_DEVICE)),
                 context + ": not a regular file");
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: windows_names_test NAMES_FILE\n");
        return 2;
    }
    std::string problem;
    const std::vector<std::wstring> names = read_names(argv[1], problem);
    CHECK_IN(problem.empty(), problem);
    CHECK_IN(!names.empty(), "no names to check");
    run("names", [&] {
        const scratch_folder scratch;
        // A folder of its own for each, as two cases may give the same name.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::wstring folder = scratch.path() + L"\\" + std::to_wstring(i);
            CHECK(make_folders(folder));
            check_name(folder, names[i]);
        }
    });
    return failures();
}
