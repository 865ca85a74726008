/*
 * Decides whether a cut-off body can be resumed, builds the header lines for that and checks the
 * answer against the first reply. rest_can_be_asked() has to hold before rest_request_headers() is
 * used, as only then is there a validator to send. The functions keep no state: both replies'
 * heads carry everything.
 */
#include "downloading/net/rest_of_body.h"

#include <charconv>
#include <string_view>

namespace {

// A decimal number that takes the text whole.
std::optional<std::int64_t> number_in(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first odd character, so "12x" fails on the end check; "*" and
    // overflow fail by error code.
    if (text.empty() || failed != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<content_range> read_content_range(const std::string &field)
{
    std::string_view text = field;
    constexpr std::string_view unit = "bytes ";
    if (!text.starts_with(unit))
        return std::nullopt;
    text.remove_prefix(unit.size());
    const std::size_t dash = text.find('-');
    const std::size_t slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return std::nullopt;
    const auto first = number_in(text.substr(0, dash));
    const auto last = number_in(text.substr(dash + 1, slash - dash - 1));
    const auto total = number_in(text.substr(slash + 1));
    // The last position is inclusive: 99 is the highest a total of 100 allows.
    if (!first || !last || !total || *first > *last || *last >= *total)
        return std::nullopt;
    return content_range{*first, *last, *total};
}

std::optional<std::string> validator_of(const reply_head &first)
{
    if (!first.etag.empty() && !first.etag.starts_with("W/"))
        return first.etag;
    if (!first.last_modified.empty())
        return first.last_modified;
    return std::nullopt;
}

bool rest_can_be_asked(const reply_head &first)
{
    // The declared length is needed later, as is_rest_of() compares the range's total with it.
    return first.status == 200 && first.length > 0 && validator_of(first).has_value();
}

std::vector<std::string> rest_request_headers(const reply_head &first, std::int64_t from)
{
    return {"Range: bytes=" + std::to_string(from) + "-",
            "If-Range: " + validator_of(first).value_or(std::string())};
}

bool is_rest_of(const reply_head &first, const reply_head &answer, std::int64_t from,
                const std::string &asked)
{
    if (answer.status != 206 || answer.address != asked)
        return false;
    const std::optional<content_range> range = read_content_range(answer.content_range);
    // With a first length of 1000 and 400 bytes held, only "bytes 400-999/1000" passes; a shorter
    // piece would leave a gap at the end.
    if (!range || range->first != from || range->last != range->total - 1 ||
        range->total != first.length)
        return false;
    // A body whose ETag changed is another body, whatever range it is cut from.
    if (!first.etag.empty())
        return answer.etag == first.etag;
    // Without a first ETag the dates decide, and an answer that gives none is accepted.
    return answer.last_modified.empty() || answer.last_modified == first.last_modified;
}
