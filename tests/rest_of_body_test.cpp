/*
 * Checks the three decisions behind going on with a download that was cut off: reading a
 * Content-Range field, choosing the headers that ask for the remaining bytes, and judging whether
 * an answer may be joined to the bytes already held. The later cases start from one complete 200
 * answer and alter the few fields that matter to each check. The functions under test work on
 * plain values, so no server is involved.
 */
#include "downloading/net/rest_of_body.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

// The first answer of a body of 1,000 bytes from the CDN.
reply_head first_answer(std::string etag = "\"v1\"", std::string last_modified = {})
{
    // The default ETag is a strong one. Passing an empty one leaves the Last-Modified as the sole
    // validator, or none at all.
    reply_head head;
    head.status = 200;
    head.length = 1000;
    head.address = "https://cdn.example/a.mp3?sign=1";
    head.etag = std::move(etag);
    head.last_modified = std::move(last_modified);
    return head;
}

} // namespace

TEST_CASE("a Content-Range is read in its one form with a known total")
{
    struct row {
        const char *field;
        bool read;
        // Compared when a range was read; the rows to be refused leave it empty.
        content_range range;
    };
    // Both ends are inclusive: 400-999 of 1000 is the last 600 bytes, so the highest last position
    // that fits is the total less one.
    const std::vector<row> rows{
        {"bytes 400-999/1000", true, {400, 999, 1000}},
        {"bytes 0-0/1", true, {0, 0, 1}},
        {"bytes 400-999/*", false, {}},
        {"bytes */1000", false, {}},
        {"bytes 400-1000/1000", false, {}}, // past the end
        {"bytes 500-400/1000", false, {}},
        {"bytes 400-/1000", false, {}},
        {"bytes -400-999/1000", false, {}},
        {"items 400-999/1000", false, {}},
        {"bytes 400-999/1000x", false, {}},
        {"", false, {}},
    };
    for (const row &r : rows) {
        CAPTURE(r.field);
        const std::optional<content_range> range = read_content_range(r.field);
        REQUIRE(range.has_value() == r.read);
        if (range) {
            CHECK(range->first == r.range.first);
            CHECK(range->last == r.range.last);
            CHECK(range->total == r.range.total);
        }
    }
}

TEST_CASE("the rest is asked with a strong ETag, else the Last-Modified, and never without one")
{
    const std::string date = "Tue, 01 Dec 2026 10:00:00 GMT";
    CHECK(rest_request_headers(first_answer(), 400) ==
          std::vector<std::string>{"Range: bytes=400-", "If-Range: \"v1\""});
    // W/ marks a weak ETag, which does not promise the same bytes, so the date takes its place in
    // If-Range.
    CHECK(rest_request_headers(first_answer("W/\"v1\"", date), 400) ==
          std::vector<std::string>{"Range: bytes=400-", "If-Range: " + date});
    CHECK(rest_can_be_asked(first_answer("", date)));
    CHECK(!rest_can_be_asked(first_answer("W/\"v1\"")));
    CHECK(!rest_can_be_asked(first_answer("")));
    reply_head no_length = first_answer();
    no_length.length = -1;
    CHECK(!rest_can_be_asked(no_length));
    reply_head partial = first_answer();
    // A 206 is itself a part, not the whole body that a rest could be measured against.
    partial.status = 206;
    CHECK(!rest_can_be_asked(partial));
}

TEST_CASE("only the rest of the same body from the same address goes on")
{
    const reply_head first = first_answer();
    // Validators and address are copied from the first answer, so they match until a check alters
    // them. With the length at -1, the accepted answer has to be judged by its Content-Range.
    const auto answer = [&first](long status, std::string range) {
        reply_head head = first;
        head.status = status;
        head.content_range = std::move(range);
        head.length = -1;
        return head;
    };
    const std::string asked = first.address;
    CHECK(is_rest_of(first, answer(206, "bytes 400-999/1000"), 400, asked));

    // A 200 brings the body from byte 0; joined to the 400 bytes held, it would double them.
    CHECK(!is_rest_of(first, answer(200, ""), 400, asked));
    CHECK(!is_rest_of(first, answer(416, "bytes */1000"), 400, asked));
    CHECK(!is_rest_of(first, answer(206, "bytes 300-999/1000"), 400, asked));  // another start
    CHECK(!is_rest_of(first, answer(206, "bytes 400-899/1000"), 400, asked));  // not to the end
    CHECK(!is_rest_of(first, answer(206, "bytes 400-1099/1100"), 400, asked)); // another total
    reply_head changed = answer(206, "bytes 400-999/1000");
    changed.etag = "\"v2\"";
    CHECK(!is_rest_of(first, changed, 400, asked));
    reply_head elsewhere = answer(206, "bytes 400-999/1000");
    elsewhere.address = "https://other.example/a.mp3";
    CHECK(!is_rest_of(first, elsewhere, 400, asked));

    // Known by its date alone, a body changes with it.
    const reply_head dated = first_answer("", "Tue, 01 Dec 2026 10:00:00 GMT");
    reply_head later = dated;
    later.status = 206;
    later.content_range = "bytes 400-999/1000";
    // Both ETags are empty here, so the equal dates are what ties the two answers together.
    CHECK(is_rest_of(dated, later, 400, asked));
    later.last_modified = "Wed, 02 Dec 2026 10:00:00 GMT";
    CHECK(!is_rest_of(dated, later, 400, asked));
}
