// The ID3v2.3 tag's bytes, read back by TagLib as a player would find them before the audio,
// and walked frame by frame for what TagLib's reading would hide.

#include "downloading/tags/id3v2_tag.h"

#include <doctest/doctest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/urllinkframe.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Silent MPEG-1 Layer III frames, 128 kbit/s at 44.1 kHz, 417 bytes each: enough audio after
// the tag for TagLib to take the stream for an MP3.
std::string audio()
{
    std::string frame(417, '\0');
    frame[0] = '\xff';
    frame[1] = '\xfb';
    frame[2] = '\x90';
    frame[3] = '\x64';
    std::string frames;
    for (int i = 0; i < 8; ++i)
        frames += frame;
    return frames;
}

std::uint32_t big_endian(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The frames of a v2.3 tag by id, each its content after the frame header: v2.3 frame sizes
// are plain 32-bit numbers, not syncsafe, and the padding begins with a zero byte.
std::map<std::string, std::string> raw_frames(const std::string &tag)
{
    std::map<std::string, std::string> frames;
    std::size_t at = 10;
    while (at + 10 <= tag.size() && tag[at] != '\0') {
        const std::uint32_t size = big_endian(tag, at + 4);
        if (at + 10 + size > tag.size())
            throw std::runtime_error("a frame beyond the tag's end");
        frames[tag.substr(at, 4)] = tag.substr(at + 10, size);
        at += 10 + size;
    }
    return frames;
}

// UTF-16 with a byte order mark, as TagLib writes it: little-endian, ended by nothing.
std::string utf16_with_bom(const std::u16string &text)
{
    std::string bytes = "\xff\xfe";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xff);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

const std::string jpeg =
    std::string("\xff\xd8\xff\xe0", 4) + std::string(3000, '\x5a') + std::string("\x00\xff\xd9", 3);

song_tags full_tags()
{
    song_tags tags;
    tags.title = "晴天";
    tags.artists = {"周杰伦", "Lara"};
    tags.album_artist = "周杰伦";
    tags.album = "叶惠美";
    tags.track_number = 3;
    tags.disc = "1/2";
    tags.year = 2003;
    tags.page = "https://music.163.com/song?id=186016";
    tags.cover = jpeg;
    tags.cover_mime = "image/jpeg";
    return tags;
}

} // namespace

TEST_CASE("every field in its v2.3 frame, UTF-16 with a byte order mark")
{
    const std::string tag = render_id3v2_3(full_tags());
    REQUIRE(tag.size() > 10);
    CHECK(tag.substr(0, 5) == std::string("ID3\x03\x00", 5));

    const std::map<std::string, std::string> frames = raw_frames(tag);
    struct row {
        const char *id;
        std::u16string text;
    };
    const std::vector<row> rows{
        {"TIT2", u"晴天"}, {"TPE1", u"周杰伦/Lara"}, {"TPE2", u"周杰伦"}, {"TALB", u"叶惠美"},
        {"TRCK", u"3"},    {"TPOS", u"1/2"},         {"TYER", u"2003"},
    };
    for (const row &r : rows) {
        CAPTURE(r.id);
        REQUIRE(frames.contains(r.id));
        // Encoding 1, UTF-16 with a byte order mark, then the text.
        CHECK(frames.at(r.id) == "\x01" + utf16_with_bom(r.text));
    }
    // The song's page in Latin-1, as every URL frame is, with no encoding byte.
    CHECK(frames.at("WOAS") == "https://music.163.com/song?id=186016");
    CHECK(frames.size() == rows.size() + 2); // and the picture

    // Read by TagLib as part of an MP3 file.
    TagLib::ByteVectorStream stream(TagLib::ByteVector(tag.data(), tag.size()) +
                                    TagLib::ByteVector(audio().data(), audio().size()));
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance());
    REQUIRE(file.isValid());
    REQUIRE(file.hasID3v2Tag());
    CHECK_FALSE(file.hasID3v1Tag());
    TagLib::ID3v2::Tag *read = file.ID3v2Tag();
    CHECK(read->header()->majorVersion() == 3);
    CHECK(read->title().to8Bit(true) == "晴天");
    CHECK(read->artist().to8Bit(true) == "周杰伦/Lara");
    CHECK(read->album().to8Bit(true) == "叶惠美");
    const TagLib::ID3v2::FrameList album_artist = read->frameList("TPE2");
    REQUIRE(album_artist.size() == 1);
    CHECK(album_artist.front()->toString().to8Bit(true) == "周杰伦");
    CHECK(read->track() == 3);
    CHECK(read->year() == 2003);
    const TagLib::ID3v2::FrameList disc = read->frameList("TPOS");
    REQUIRE(disc.size() == 1);
    CHECK(disc.front()->toString().to8Bit(true) == "1/2");
    const TagLib::ID3v2::FrameList pages = read->frameList("WOAS");
    REQUIRE(pages.size() == 1);
    const auto *page = dynamic_cast<TagLib::ID3v2::UrlLinkFrame *>(pages.front());
    REQUIRE(page);
    CHECK(page->url().to8Bit() == "https://music.163.com/song?id=186016");

    const TagLib::ID3v2::FrameList pictures = read->frameList("APIC");
    REQUIRE(pictures.size() == 1);
    const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(pictures.front());
    REQUIRE(picture);
    CHECK(picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    CHECK(picture->mimeType() == "image/jpeg");
    CHECK(picture->description().isEmpty());
    const TagLib::ByteVector bytes = picture->picture();
    CHECK(std::string(bytes.data(), bytes.size()) == jpeg);
}

TEST_CASE("no control character in a text frame")
{
    struct row {
        std::string title;
        std::u16string written; // empty: no frame
    };
    const std::vector<row> rows{
        {std::string("晴\0天", 7), u"晴天"}, {"a\tb\nc\rd", u"a b c d"}, {"a\r\nb", u"a b"},
        {"\x01x\x1f\x7f", u"x\x7f"}, // DEL is no C0 control
        {std::string("\0\x02", 2), u""},
    };
    for (const row &r : rows) {
        CAPTURE(r.title);
        song_tags tags = full_tags();
        tags.title = r.title;
        tags.artists = {"周\x07杰伦", "x\ny"};
        const std::map<std::string, std::string> frames = raw_frames(render_id3v2_3(tags));
        CHECK(frames.at("TPE1") == "\x01" + utf16_with_bom(u"周杰伦/x y"));
        if (r.written.empty())
            CHECK_FALSE(frames.contains("TIT2"));
        else
            CHECK(frames.at("TIT2") == "\x01" + utf16_with_bom(r.written));
    }
}

TEST_CASE("a field left out has no frame")
{
    struct row {
        const char *left_out;
        void (*clear)(song_tags &);
    };
    const std::vector<row> rows{
        {"TIT2", [](song_tags &t) { t.title.reset(); }},
        {"TPE1", [](song_tags &t) { t.artists.clear(); }},
        {"TPE2", [](song_tags &t) { t.album_artist.reset(); }},
        {"TALB", [](song_tags &t) { t.album.reset(); }},
        {"TRCK", [](song_tags &t) { t.track_number.reset(); }},
        {"TPOS", [](song_tags &t) { t.disc.reset(); }},
        {"TYER", [](song_tags &t) { t.year.reset(); }},
        {"WOAS", [](song_tags &t) { t.page.reset(); }},
        {"APIC", [](song_tags &t) { t.cover.clear(); }},
    };
    for (const row &r : rows) {
        CAPTURE(r.left_out);
        song_tags tags = full_tags();
        r.clear(tags);
        const std::map<std::string, std::string> frames = raw_frames(render_id3v2_3(tags));
        CHECK_FALSE(frames.contains(r.left_out));
        CHECK(frames.size() == 8);
    }

    // A single artist, a picture in PNG.
    song_tags tags;
    tags.artists = {"陈奕迅"};
    tags.cover = "\x89PNG\r\n\x1a\n rest";
    tags.cover_mime = "image/png";
    const std::map<std::string, std::string> frames = raw_frames(render_id3v2_3(tags));
    CHECK(frames.size() == 2);
    CHECK(frames.at("TPE1") == "\x01" + utf16_with_bom(u"陈奕迅"));
    // Encoding Latin-1, the type, the cover's type, an empty description, the bytes.
    CHECK(frames.at("APIC") == std::string("\x00image/png\x00\x03\x00", 13) + tags.cover);

    CHECK(render_id3v2_3(song_tags{}).empty());
}
