// Which bytes are taken for a cover picture.

#include "downloading/tags/cover_image.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

TEST_CASE("JPEG and PNG by their first bytes, nothing else")
{
    using namespace std::string_literals;
    struct row {
        std::string bytes;
        std::string_view mime; // empty: no cover
    };
    // The s suffix keeps a literal's full length, so bytes after an embedded \x00 still count.
    // Three bytes, ff d8 ff, are enough for a JPEG, while a PNG needs its eight signature bytes:
    // the row with seven is refused.
    const std::vector<row> rows{
        {"\xff\xd8\xff\xe0\x00\x10JFIF"s, "image/jpeg"},
        {"\xff\xd8\xff"s, "image/jpeg"},
        {"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"s, "image/png"},
        {"\xff\xd8"s, ""},
        {"\xff\xd8\xfe"s, ""},
        {"\x89PNG\r\n\x1a"s, ""},
        {"\x89PNG\n\x1a\n\n"s, ""}, // line ends changed on the way
        {"GIF89a"s, ""},
        {"RIFF\x00\x00\x00\x00WEBP"s, ""},
        {"<html>"s, ""},
        {" \xff\xd8\xff"s, ""},
        {""s, ""},
    };
    for (const row &r : rows) {
        CAPTURE(r.bytes);
        CHECK(cover_mime_type(r.bytes) == r.mime);
        // Both functions must agree: an empty type goes with a refusal.
        CHECK(is_cover_image(r.bytes) == !r.mime.empty());
    }
    // 2 * 1024 * 1024 bytes, that is 2 MiB.
    CHECK(max_cover_size == 2097152);
}
