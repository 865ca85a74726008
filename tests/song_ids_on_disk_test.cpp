/*
 * Checks the index of a folder's songs, which finds a file by the page address in its ID3 tag and
 * not by its name. The helpers build a minimal tag by hand and write files around it; the index
 * reads the folder when it is constructed and is then asked for ids. Radio programs have keys of
 * their own, so equal digits do not mix them up with songs.
 */
#include "downloading/disk/song_ids_on_disk.h"

#include "downloading/failures.h"
#include "tests/support/doctest_values.h"
#include "tests/support/scratch_folder.h"

#include <doctest/doctest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A v2.3 tag of one frame, as Melvoran writes a song's page into it.
std::string tag_of_frame(const std::string &id, const std::string &content)
{
    std::string frame = id;
    // In v2.3 a frame's size is four plain big-endian bytes, not counting the frame's ten-byte
    // header; two zero flag bytes follow.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += static_cast<char>(content.size() >> shift & 0xff);
    frame += std::string(2, '\0') + content;
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    std::string tag("ID3\x03\0\0", 6);
    // The tag's size, unlike the frame's, has seven bits to a byte: 200 becomes 0, 0, 1, 72, as 1
    // * 128 + 72.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += static_cast<char>(frame.size() >> shift & 0x7f);
    return tag + frame;
}

std::string song_of(const std::string &id)
{
    // A WOAS frame holds the bare address with no encoding byte. The bytes after the tag start
    // like an MPEG audio frame.
    return tag_of_frame("WOAS", "https://music.163.com/song?id=" + id) + "\xff\xfb\x90\x64 audio";
}

void write(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string file_of(const song_ids_on_disk &on_disk, const std::string &id)
{
    // An unknown id gives a null pointer, turned into text here so that a failed check can print
    // it.
    const std::string *file = on_disk.file_of(id);
    return file ? *file : "<none>";
}

} // namespace

TEST_CASE("the songs of a folder by the ids in their tags")
{
    const scratch_folder folder;
    // Written in the opposite order of their names: which file of an id is the song's does not
    // depend on the order the system lists them in.
    write(folder / "晴天 (2).mp3", song_of("8"));
    write(folder / "b.mp3", song_of("7"));
    write(folder / "a.mp3", song_of("7"));
    write(folder / "renamed by the user.mp3", song_of("9"));
    write(folder / "saved before ids.mp3", "\xff\xfb\x90\x64 audio");
    write(folder / "another program's.mp3", tag_of_frame("TIT2", "\x01title") + "audio");
    // Its tag is a good one; the file is passed over for its extension, so id 10 is not found.
    write(folder / "lyrics.lrc", song_of("10"));
    write(folder / "empty.mp3", "");
    std::filesystem::create_directory(folder / "a folder.mp3");

    const song_ids_on_disk on_disk(folder.path());

    // Sorted by name, with both files of id 7 listed and those without a song's id left out.
    CHECK(on_disk.files() ==
          std::vector<std::string>{"a.mp3", "b.mp3", "renamed by the user.mp3", "晴天 (2).mp3"});
    // Of two files with one id, the first by name is the song's.
    CHECK(file_of(on_disk, "7") == "a.mp3");
    CHECK(file_of(on_disk, "8") == "晴天 (2).mp3");
    CHECK(file_of(on_disk, "9") == "renamed by the user.mp3");
    CHECK(file_of(on_disk, "10") == "<none>");
}

TEST_CASE("a radio's program is known by its own page, apart from a song of the same digits")
{
    const scratch_folder folder;
    write(folder / "001 - 第一期.mp3",
          tag_of_frame("WOAS", "https://music.163.com/program?id=7") + "\xff\xfb\x90\x64 audio");
    write(folder / "a song.mp3", song_of("7"));
    write(folder / "not ours.mp3", tag_of_frame("WOAS", "https://music.163.com/program?id=7a"));

    const song_ids_on_disk on_disk(folder.path());

    CHECK(file_of(on_disk, program_key("7")) == "001 - 第一期.mp3");
    CHECK(file_of(on_disk, "7") == "a song.mp3");
    CHECK(song_page_address(program_key("7")) == "https://music.163.com/program?id=7");
    // The key gives back the bare digits it was made from.
    CHECK(id_of_key(program_key("7")) == "7");
}

TEST_CASE("an empty folder holds no song; a missing one is a disk error")
{
    const scratch_folder folder;
    CHECK(song_ids_on_disk(folder.path()).files().empty());
    CHECK_THROWS_AS(song_ids_on_disk(folder / "missing"), disk_error);
}
