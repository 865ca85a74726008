/*
 * Finds out why a song has no audio and words it for the user. One path turns a reply's privileges
 * into a map from song id to reason; the other parses a final address with libcurl to recognize
 * the 404 page. The failure text then takes a reason if there is one.
 */
#include "downloading/service/withheld_song.h"

#include "downloading/service/reply_reading.h"

#include <curl/curl.h>

#include <memory>

namespace {

std::optional<std::int64_t> integer_field(const boost::json::value &of, std::string_view name)
{
    const boost::json::value *value = field(of, name);
    return value ? exact_integer(*value) : std::nullopt;
}

struct url_deleter {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// Strings from curl_url_get are allocated by libcurl and must go back through curl_free, not
// delete.
struct text_deleter {
    void operator()(char *text) const { curl_free(text); }
};

// A part of a parsed address, empty when it has none.
std::string part_of(CURLU *url, CURLUPart part)
{
    char *got = nullptr;
    if (curl_url_get(url, part, &got, 0) != CURLUE_OK)
        return {};
    const std::unique_ptr<char, text_deleter> text(got);
    return text.get();
}

} // namespace

std::optional<std::string> withheld_reason(const boost::json::value &privilege)
{
    if (const auto status = integer_field(privilege, "st"); status && *status < 0)
        return "无版权";
    // A missing or inexact fee counts as 0 and so gives no reason.
    switch (integer_field(privilege, "fee").value_or(0)) {
    case 1:
        return "仅限会员";
    case 4:
        return "需购买专辑";
    default:
        return std::nullopt;
    }
}

std::unordered_map<std::string, std::string> read_withheld_reasons(const boost::json::value &reply)
{
    std::unordered_map<std::string, std::string> reasons;
    const boost::json::value *privileges = field(reply, "privileges");
    if (!privileges || !privileges->is_array())
        return reasons;
    for (const boost::json::value &privilege : privileges->get_array()) {
        const std::optional<std::int64_t> id = integer_field(privilege, "id");
        std::optional<std::string> reason = withheld_reason(privilege);
        // When an id repeats, the last element that has a reason wins; one without a reason
        // doesn't clear an earlier entry.
        if (id && reason)
            reasons.insert_or_assign(std::to_string(*id), std::move(*reason));
    }
    return reasons;
}

bool is_service_404_page(const std::string &address, const std::string &service_host)
{
    const std::unique_ptr<CURLU, url_deleter> url(curl_url());
    // With flags 0 libcurl guesses no scheme, so an address lacking one fails to parse and gives
    // false.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return false;
    // The path excludes any query, so "/404?from=x" matches while "/404/" does not; host names
    // compare without regard to ASCII case.
    return part_of(url.get(), CURLUPART_PATH) == "/404" &&
           curl_strequal(part_of(url.get(), CURLUPART_HOST).c_str(), service_host.c_str()) != 0;
}

std::string withheld_song_failure(const std::optional<std::string> &reason)
{
    return "音乐服务未提供这首歌的音频（" + reason.value_or("会员、版权或地区限制") + "）";
}
