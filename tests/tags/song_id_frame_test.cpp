// The song id read back from a file's first bytes: from tags Melvoran renders, from tags of
// either version TagLib renders, and from bytes that are no tag or only part of one; and the
// lyrics a tag holds.

#include "downloading/tags/id3v2_tag.h"
#include "downloading/tags/song_id_frame.h"
#include "downloading/tags/tag_lyrics.h"
#include "tests/support/doctest_values.h"

#include <doctest/doctest.h>

#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/urllinkframe.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

const std::string page = "https://music.163.com/song?id=186016";

std::optional<std::string> id_in(const std::string &bytes)
{
    return read_song_id_frame(bytes);
}

// A frame as bytes: its id, its size (v2.3 a plain 32-bit number, v2.4 seven bits a byte), and
// its format flags.
std::string frame_of(int version, const std::string &id, const std::string &content,
                     char format = '\0')
{
    std::string frame = id;
    for (int shift = 3; shift >= 0; --shift)
        frame += static_cast<char>(version == 3 ? content.size() >> (8 * shift) & 0xff
                                                : content.size() >> (7 * shift) & 0x7f);
    return frame + '\0' + format + content;
}

std::string frame_v3(const std::string &id, const std::string &content, char format = '\0')
{
    return frame_of(3, id, content, format);
}

// A tag of these frames, with its size in the header and no padding.
std::string tag_of(int version, const std::string &frames, char flags = '\0')
{
    std::string header = "ID3" + std::string(1, static_cast<char>(version)) + '\0' + flags;
    for (int shift = 21; shift >= 0; shift -= 7)
        header += static_cast<char>(frames.size() >> shift & 0x7f);
    return header + frames;
}

std::string tag_v3(const std::string &frames, char flags = '\0')
{
    return tag_of(3, frames, flags);
}

song_tags tags_with(const std::string &cover)
{
    song_tags tags;
    tags.title = "晴天";
    tags.artists = {"周杰伦"};
    tags.page = page;
    tags.cover = cover;
    tags.cover_mime = "image/jpeg";
    return tags;
}

} // namespace

TEST_CASE("the id of Melvoran's own tag, before its cover and within the first KiB")
{
    const std::string tag = render_id3v2_3(tags_with("\xff\xd8\xff\xe0 small cover"));
    CHECK(id_in(tag) == "186016");
    CHECK(tag.find("WOAS") < tag.find("APIC"));
    CHECK(tag.find("WOAS") < 1024);
    CHECK(song_page_address("186016") == page);

    // A cover of 1 MiB makes the tag far longer than what is read of it.
    const std::string long_tag =
        render_id3v2_3(tags_with("\xff\xd8\xff\xe0" + std::string(1 << 20, 'c')));
    REQUIRE(long_tag.size() > song_id_reach);
    CHECK(song_id_extent(long_tag.substr(0, 10)) == song_id_reach);
    CHECK(id_in(long_tag.substr(0, song_id_reach)) == "186016");

    song_tags without = tags_with("\xff\xd8\xff\xe0");
    without.page.reset();
    CHECK(id_in(render_id3v2_3(without)) == std::nullopt);
}

TEST_CASE("frame sizes of v2.3 are plain numbers, of v2.4 seven bits a byte")
{
    // A frame of some hundred bytes has a size byte of 0x80 or more in v2.3 and more than one
    // size byte in v2.4: read the wrong way, the walk misses the WOAS frame.
    struct row {
        int version;
        std::size_t filler;
    };
    const std::vector<row> rows{{3, 10}, {3, 200}, {3, 5000}, {4, 10}, {4, 200}, {4, 5000}};
    for (const row &r : rows) {
        CAPTURE(r.version);
        CAPTURE(r.filler);
        const std::string tag =
            tag_of(r.version, frame_of(r.version, "TXXX", std::string(r.filler, 'a')) +
                                  frame_of(r.version, "WOAS", page) + std::string(50, '\0'));
        CHECK(song_id_extent(tag.substr(0, 10)) == tag.size());
        CHECK(id_in(tag) == "186016");
    }
    // As TagLib writes a v2.4 tag.
    TagLib::ID3v2::Tag tag;
    auto url = std::make_unique<TagLib::ID3v2::UrlLinkFrame>(TagLib::ByteVector("WOAS"));
    url->setUrl(TagLib::String(page));
    tag.addFrame(url.release());
    const TagLib::ByteVector v4 = tag.render(TagLib::ID3v2::v4);
    CHECK(id_in(std::string(v4.data(), v4.size())) == "186016");
}

TEST_CASE("a frame beyond the first 64 KiB is not read")
{
    // The WOAS frame's header just within the reach, then just beyond it.
    const std::size_t before_woas = song_id_reach - 10 - 10 - page.size();
    const std::string within = tag_v3(frame_v3("PRIV", std::string(before_woas - 10, 'p')) +
                                      frame_v3("WOAS", page) + frame_v3("TIT2", "x"));
    CHECK(id_in(within) == "186016");
    const std::string beyond =
        tag_v3(frame_v3("PRIV", std::string(before_woas - 9, 'p')) + frame_v3("WOAS", page));
    CHECK(id_in(beyond) == std::nullopt);
}

TEST_CASE("no id where there is no tag Melvoran would write, or only part of one")
{
    const std::string woas = frame_v3("WOAS", page);
    const std::string tag = tag_v3(frame_v3("TIT2", "\x01title") + woas);
    struct row {
        const char *what;
        std::string bytes;
    };
    const std::vector<row> rows{
        {"nothing", ""},
        {"audio", "\xff\xfb\x90\x64 audio and more audio"},
        {"the header alone", tag.substr(0, 10)},
        {"cut within the WOAS frame", tag.substr(0, tag.size() - 5)},
        {"cut within its frame header", tag.substr(0, tag.size() - woas.size() + 6)},
        {"ID3v2.2", "ID3\x02" + tag.substr(4)},
        {"a size byte with its high bit", tag.substr(0, 9) + '\x80' + tag.substr(10)},
        {"a frame larger than its tag",
         tag_v3(frame_v3("TIT2", "\x01title").replace(4, 4, std::string("\x00\x01\x00\x00", 4)) +
                woas)},
        {"garbage before the frame", tag_v3("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a" + woas)},
        {"the cover first", tag_v3(frame_v3("APIC", "picture") + woas)},
        {"unsynchronised", tag_v3(woas, '\x80')},
        {"a compressed frame", tag_v3(frame_v3("WOAS", page, '\x80'))},
        {"another site's page", tag_v3(frame_v3("WOAS", "https://example.com/song?id=186016"))},
        {"an id that is no number", tag_v3(frame_v3("WOAS", page + "x"))},
        {"no id", tag_v3(frame_v3("WOAS", "https://music.163.com/song?id="))},
    };
    for (const row &r : rows) {
        CAPTURE(r.what);
        CHECK(id_in(r.bytes) == std::nullopt);
    }
    CHECK(song_id_extent("\xff\xfb\x90\x64 audio"sv) == 0);
    CHECK(song_id_extent("ID3\x02\0\0\0\0\0\x10"sv) == 0);
    CHECK(song_id_extent("ID3\x03\0\0\0\0\0\x10"sv) == 26);
}

TEST_CASE("an id behind frames of other kinds, an extended header, another page and a zero")
{
    const std::string woas = frame_v3("WOAS", page + '\0');
    struct row {
        const char *what;
        std::string bytes;
    };
    const std::vector<row> rows{
        {"after another site's page",
         tag_v3(frame_v3("WOAS", "https://example.com/a") + woas + frame_v3("TIT2", "x"))},
        {"after an extended header",
         tag_v3(std::string("\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00", 10) + woas, '\x40')},
        {"before padding", tag_v3(woas + std::string(100, '\0'))},
    };
    for (const row &r : rows) {
        CAPTURE(r.what);
        CHECK(id_in(r.bytes) == "186016");
    }
}

TEST_CASE("a lyric frame is found beside the id, even one that runs past what is read")
{
    struct row {
        const char *name;
        std::optional<std::string> lyrics;
        std::size_t read; // of the tag's first bytes; 0 for all
        bool found;
    };
    const std::string long_lyrics(40'000, 'l'); // 80 KB in UTF-16, past the reach
    const std::vector<row> rows{
        {"none", std::nullopt, 0, false},
        {"lyrics", std::string("[00:01.00]故事的小黄花\n"), 0, true},
        {"the service's word that it has none", std::string(), 0, true},
        {"lyrics past the reach", long_lyrics, song_id_reach, true},
    };
    for (const row &r : rows) {
        CAPTURE(r.name);
        song_tags tags = tags_with("\xff\xd8\xff\xe0 small cover");
        tags.lyrics = r.lyrics;
        const std::string tag = render_id3v2_3(tags);
        const song_frames found = read_song_frames(r.read ? tag.substr(0, r.read) : tag);
        CHECK(found.id == "186016");
        CHECK(found.lyrics == r.found);
    }
    // Lyrics in a tag that names no song are no song's.
    song_tags anonymous = tags_with("\xff\xd8\xff\xe0");
    anonymous.page.reset();
    anonymous.lyrics = "[00:01.00]la\n";
    CHECK_FALSE(read_song_frames(render_id3v2_3(anonymous)).lyrics);
    // Found before the cover only: a frame after it is not walked to.
    CHECK_FALSE(read_song_frames(tag_v3(frame_v3("WOAS", page) + frame_v3("APIC", "x") +
                                        frame_v3("USLT", "lyrics")))
                    .lyrics);
}

TEST_CASE("the lyrics a tag holds, read back whole to go beside their song")
{
    struct row {
        const char *name;
        std::optional<std::string> lyrics;
        std::size_t read; // of the tag's first bytes; 0 for all
        std::optional<std::string> read_back;
    };
    const std::string lyrics = "[00:01.00]故事的小黄花\n[00:05.50]从出生那年就飘着\n";
    const std::string long_lyrics(40'000, 'l');
    const std::vector<row> rows{
        {"none", std::nullopt, 0, std::nullopt},
        {"lyrics", lyrics, 0, lyrics},
        {"the service's word that it has none", std::string(), 0, std::string()},
        {"lyrics past the id's reach", long_lyrics, 0, long_lyrics},
        {"lyrics cut short", long_lyrics, song_id_reach, std::nullopt},
    };
    for (const row &r : rows) {
        CAPTURE(r.name);
        song_tags tags = tags_with("\xff\xd8\xff\xe0 small cover");
        tags.lyrics = r.lyrics;
        const std::string tag = render_id3v2_3(tags);
        CHECK(read_tag_lyrics(r.read ? tag.substr(0, r.read) : tag) == r.read_back);
    }
    CHECK(read_tag_lyrics("not a tag") == std::nullopt);
}
