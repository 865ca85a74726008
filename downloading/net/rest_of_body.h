#pragma once

#include "downloading/net/http_client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A body cut off on its way, asked for again from where it stopped rather than from its first
// byte: a long one on a line that drops now and then comes home in pieces.

// The bytes a 206 holds, "bytes <first>-<last>/<total>"; none for any other form, an unknown
// total ("*") included.
struct content_range {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = 0;
};
std::optional<content_range> read_content_range(const std::string &field);

// What tells the body of a later answer from another one: a strong ETag, else its
// Last-Modified. None when the reply said neither, or only a weak ETag, which a range request
// may not name.
std::optional<std::string> validator_of(const reply_head &first);

// Whether the rest of the first answer's body may be asked for: a whole body of a declared
// length that a validator names.
bool rest_can_be_asked(const reply_head &first);

// The header lines that ask for the body from that byte on, and for the whole body instead
// when it has changed since the first answer.
std::vector<std::string> rest_request_headers(const reply_head &first, std::int64_t from);

// Whether the answer to that request, made to that address, is the rest of the first answer's
// body: a 206 from the same address, from that byte to the end of the same total, of the same
// body. Anything else means starting over.
bool is_rest_of(const reply_head &first, const reply_head &answer, std::int64_t from,
                const std::string &asked);
