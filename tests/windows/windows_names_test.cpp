// The names the Linux suite made safe, created on a Windows file system: each must come back
// exactly as given, as one regular file. Arguments: the names file, UTF-16LE with a byte order
// mark, each name ended by CRLF (a lone CR or LF stays in the name, for Windows to refuse), then
// any doctest options.

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "run_doctest.h"
#include "scratch_folder.h"
#include "shown_text.h"

#include <cstdio>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct names_file {
    std::vector<std::wstring> names;
    std::string problem; // empty when the file is as described above
};

names_file read_names(const std::wstring &path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    names_file read;
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xff\xfe") != 0 || bytes.size() % 2 != 0) {
        read.problem = "not UTF-16LE with a byte order mark";
        return read;
    }
    std::wstring text;
    for (std::size_t at = 2; at < bytes.size(); at += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        read.names.push_back(text.substr(start, end - start));
    if (start != text.size())
        read.problem = "the last name has no line end";
    return read;
}

// Set by wmain before the tests run.
std::wstring &names_path()
{
    static std::wstring path;
    return path;
}

const names_file &given_names()
{
    static const names_file read = read_names(names_path());
    return read;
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
    const std::string meaning = meaning_wine_lacks(name);
    CHECK_MESSAGE(meaning.empty(), "on Windows, ", meaning);
    const owned_handle file =
        owned(::CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = ::GetLastError(); // before any other call can change it
    REQUIRE_MESSAGE(file != nullptr, win32_error("cannot create", name, error).what());
    CHECK_MESSAGE(::GetFileType(file.get()) == FILE_TYPE_DISK, "opened a device");

    const std::vector<folder_entry> found = entries(folder);
    std::string seen;
    for (const folder_entry &entry : found)
        seen += " [" + shown(entry.name) + "]";
    INFO("the folder holds", seen);
    REQUIRE(found.size() == 1);
    CHECK(found[0].name == name);
    CHECK_MESSAGE((found[0].attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                          FILE_ATTRIBUTE_DEVICE)) == 0,
                  "not a regular file");
}

} // namespace

TEST_CASE("the names file holds names, each ended by CRLF")
{
    CHECK_MESSAGE(given_names().problem.empty(), given_names().problem);
    CHECK_MESSAGE(!given_names().names.empty(), "no names to check");
}

TEST_CASE("each name is created as given, as one regular file")
{
    const std::vector<std::wstring> &names = given_names().names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A folder of its own for each, and the number in the subcase's name, as two cases may
        // give the same name.
        SUBCASE((std::to_string(i) + ": \"" + shown(names[i]) + "\"").c_str())
        {
            const scratch_folder scratch;
            const std::wstring folder = scratch.path() + L"\\" + std::to_wstring(i);
            REQUIRE(make_folders(folder));
            check_name(folder, names[i]);
        }
    }
}

int wmain(int argc, wchar_t **argv)
{
    // The names file is the one argument that is no doctest option.
    std::vector<wchar_t *> files;
    std::vector<wchar_t *> options;
    for (int i = 1; i < argc; ++i)
        (argv[i][0] == L'-' ? options : files).push_back(argv[i]);
    if (files.size() != 1) {
        std::fprintf(stderr, "usage: windows_names_test NAMES_FILE [doctest options]\n");
        return 2;
    }
    names_path() = files[0];
    return run_doctest(argv[0], options);
}
