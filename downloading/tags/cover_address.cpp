#include "downloading/tags/cover_address.h"

#include "downloading/service/reply_reading.h"
#include "downloading/text/ascii_case.h"

#include <algorithm>

namespace {

// The prefix is in lower case.
bool starts_with_ascii_case(std::string_view text, std::string_view prefix)
{
    return ascii_lower(text.substr(0, prefix.size())) == prefix;
}

} // namespace

std::optional<std::string> cover_address(std::string_view picture_url)
{
    std::size_t host = 0;
    if (starts_with_ascii_case(picture_url, "https://"))
        host = 8;
    else if (starts_with_ascii_case(picture_url, "http://"))
        host = 7;
    // No host, or a space or control an address cannot carry as it is.
    if (host == 0 || host == picture_url.size() || picture_url[host] == '/' ||
        std::any_of(picture_url.begin(), picture_url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return std::nullopt;
    // Always over HTTPS, which the image hosts serve too: the picture's host is then checked, and
    // what it sends goes into every song of the album. The parameter goes into the query, before
    // any fragment.
    const std::size_t fragment = std::min(picture_url.find('#'), picture_url.size());
    const std::string_view before = picture_url.substr(host, fragment - host);
    std::string address = "https://";
    address += before;
    address += before.find('?') == std::string_view::npos ? '?' : '&';
    address += "param=500y500";
    address += picture_url.substr(fragment);
    return address;
}

std::optional<std::string> read_cover_address(const boost::json::value &track)
{
    for (const std::string_view album_name : {"album", "al"}) {
        const boost::json::value *album = field(track, album_name);
        const boost::json::value *picture = album ? field(*album, "picUrl") : nullptr;
        const boost::json::string *url = picture ? picture->if_string() : nullptr;
        if (std::optional<std::string> address = url ? cover_address(*url) : std::nullopt)
            return address;
    }
    return std::nullopt;
}
