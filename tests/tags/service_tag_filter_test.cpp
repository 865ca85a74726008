// The service's own tags taken off the audio as it arrives, whatever the size of its pieces.

#include "downloading/tags/service_tag_filter.h"

#include <doctest/doctest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Bytes like an MP3 body's: a frame sync, then noise of every byte value.
std::string audio(std::size_t size, unsigned seed)
{
    // The standard fixes mt19937's output, so a seed gives the same bytes on every run and a
    // failing row fails again the same way.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    // The sync also keeps the noise from starting with "ID3", which would make it a tag. Both
    // counts are capped by the size, so a body of 0 or 1 bytes is not made longer.
    bytes.replace(0, std::min<std::size_t>(size, 2), "\xff\xfb", std::min<std::size_t>(size, 2));
    return bytes;
}

// An ID3v2 header of the version and flags, the size syncsafe, followed by that many bytes.
std::string id3v2(char version, char flags, std::uint32_t size)
{
    // The '\0' is the revision. With the four size bytes below, the header comes to ten bytes, and
    // the size does not count them.
    std::string tag = "ID3"s + version + '\0' + flags;
    // Seven bits a byte, highest first: 300 is 2 * 128 + 44, written 00 00 02 2c.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += static_cast<char>((size >> shift) & 0x7f);
    return tag + std::string(size, 'T');
}

std::string id3v1()
{
    // 3 + 125 makes 128 bytes, the fixed length of an ID3v1 tag.
    return "TAG" + std::string(125, 'v');
}

// Feeds the filter as a download would, the last piece being what is left. The piece must be above
// 0 or the loop never ends. finish() has to follow the last take(), since only then is it known
// whether the bytes held back are an ID3v1 tag. Empty input reaches finish() alone.
std::string filtered(const std::string &served, std::size_t piece)
{
    service_tag_filter filter;
    std::string out;
    for (std::size_t at = 0; at < served.size(); at += piece)
        filter.take(served.data() + at, std::min(piece, served.size() - at), out);
    filter.finish(out);
    return out;
}

} // namespace

TEST_CASE("the service's tags go, every other byte as served, in pieces of any size")
{
    const std::string body = audio(300'000, 1);
    // The footer repeats the header with its letters reversed. Its size bytes 02 2c are the 300 of
    // the tag it closes and leave out the footer itself, so 310 bytes must go after the header.
    const std::string footer = "3DI\x04\x00\x10\x00\x00\x02\x2c"s;
    struct row {
        const char *name;
        std::string served;
        std::string expected;
    };
    // An ID3v1 tag counts only exactly 128 bytes from the end: with 126 bytes after it "TAG"
    // stands at 129, with 124 at 127, and both stay. Of two leading tags only the first goes. A
    // size byte of 0x80 or a version of 0xff makes no valid header, so those bytes pass as audio.
    const std::vector<row> rows{
        {"no tag", body, body},
        {"leading v2.3 tag", id3v2(3, 0, 300) + body, body},
        {"leading v2.4 tag with a footer", id3v2(4, 0x10, 300) + footer + body, body},
        // v2.3 has no footer: the bit says nothing of the bytes after the tag.
        {"v2.3 tag with the footer bit", id3v2(3, 0x10, 300) + body, body},
        {"leading tag larger than a piece", id3v2(3, 0, 270'000) + body, body},
        {"leading tag of no frames", id3v2(3, 0, 0) + body, body},
        {"trailing ID3v1 tag", body + id3v1(), body},
        {"both tags", id3v2(3, 0, 5000) + body + id3v1(), body},
        {"both tags, short body", id3v2(4, 0, 20) + "abc" + id3v1(), "abc"},
        {"body shorter than an ID3v1 tag", audio(100, 2), audio(100, 2)},
        {"body shorter than a header", "ID3\x03", "ID3\x03"},
        {"only an ID3v1 tag", id3v1(), ""},
        {"only a leading tag", id3v2(3, 0, 40), ""},
        {"ID3 after the start", body.substr(0, 1000) + id3v2(3, 0, 300) + body,
         body.substr(0, 1000) + id3v2(3, 0, 300) + body},
        {"ID3 after a leading tag", id3v2(3, 0, 30) + id3v2(3, 0, 30) + body,
         id3v2(3, 0, 30) + body},
        {"ID3 with a size byte above 0x7f", "ID3\x03\x00\x00\x00\x00\x80\x00"s + body,
         "ID3\x03\x00\x00\x00\x00\x80\x00"s + body},
        {"ID3 with version 0xff", "ID3\xff\x00\x00\x00\x00\x00\x10"s + body,
         "ID3\xff\x00\x00\x00\x00\x00\x10"s + body},
        {"TAG one byte before an ID3v1 tag would be", body + "TAG" + std::string(126, 'v'),
         body + "TAG" + std::string(126, 'v')},
        {"TAG one byte after", body + "TAG" + std::string(124, 'v'),
         body + "TAG" + std::string(124, 'v')},
        {"empty", "", ""},
    };
    for (const row &r : rows) {
        CAPTURE(r.name);
        // Pieces of 1 and 7 bytes split the ten-byte header, 256 KiB (262,144) ends inside the tag
        // of 270,000, and the size plus one gives everything in one take() while staying above 0
        // for the empty row.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                        std::size_t{256} * 1024, r.served.size() + 1}) {
            CAPTURE(piece);
            const std::string out = filtered(r.served, piece);
            CHECK(out.size() == r.expected.size());
            CHECK(out == r.expected);
        }
    }
}

TEST_CASE("only the last 128 bytes are held back")
{
    const std::string body = audio(10'000, 3);
    service_tag_filter filter;
    std::string out;
    filter.take(body.data(), 5000, out);
    CHECK(out == body.substr(0, 5000 - 128));
    // The 128 bytes held before are let out now that more follow them, so 9872 are out in all, in
    // their order.
    filter.take(body.data() + 5000, 5000, out);
    CHECK(out == body.substr(0, 10'000 - 128));
    // The held bytes do not begin with "TAG", so the end of the stream releases them.
    filter.finish(out);
    CHECK(out == body);
}
