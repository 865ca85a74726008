#include "downloading/service/typed_id.h"

#include "downloading/text/ascii_case.h"
#include "downloading/text/utf8.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

bool is_whole_id(std::string_view text)
{
    if (text.empty() || text.size() > 19)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_service_host(std::string_view host)
{
    return host == "music.163.com" || host == "y.music.163.com" || host == "m.music.163.com";
}

std::optional<id_kind> kind_named(std::string_view segment)
{
    if (segment == "playlist")
        return id_kind::playlist;
    if (segment == "song")
        return id_kind::song;
    if (segment == "album")
        return id_kind::album;
    if (segment == "artist")
        return id_kind::artist;
    // The web player's radio page is "djradio", the site's and the app's "radio"; "dj" is the
    // web player's older route to a program.
    if (segment == "djradio" || segment == "radio")
        return id_kind::radio;
    if (segment == "program" || segment == "dj")
        return id_kind::program;
    if (segment == "user")
        return id_kind::user;
    return std::nullopt;
}

// The kind a route's segments name: the last one, but a listener's page is "/user/home", where
// "home" stands for the segment before it. Other pages of a listener ("/user/follows",
// "/user/event") are not their library.
std::optional<id_kind> kind_of_route(const std::vector<std::string_view> &segments)
{
    if (segments.empty())
        return std::nullopt;
    if (segments.back() == "home")
        return segments.size() >= 2 && segments[segments.size() - 2] == "user"
                   ? std::optional(id_kind::user)
                   : std::nullopt;
    return kind_named(segments.back());
}

bool is_alpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_host_char(char c)
{
    return is_alpha(c) || is_digit(c) || c == '.' || c == '-';
}

bool is_address_char(char c)
{
    return is_host_char(c) ||
           std::string_view("_~:/?#@!$&*+,;=%").find(c) != std::string_view::npos;
}

// The length of what may be a web address at the start of the text, 0 when none: an optional
// scheme, a host, an optional port and the address characters after a "/", "?" or "#". Each
// runs as far as it can, so a host in another address's path or query, or at the end of a
// longer host, is not read as a link of its own.
std::size_t address_at(std::string_view text)
{
    std::size_t at = 0;
    if (!text.empty() && is_alpha(text[0])) {
        std::size_t end = 1;
        while (end < text.size() && (is_host_char(text[end]) || text[end] == '+'))
            ++end;
        if (text.substr(end).starts_with("://") && end + 3 < text.size() &&
            is_host_char(text[end + 3]))
            at = end + 3;
    }
    const std::size_t host = at;
    while (at < text.size() && is_host_char(text[at]))
        ++at;
    if (at == host)
        return 0;
    if (at + 1 < text.size() && text[at] == ':' && is_digit(text[at + 1])) {
        ++at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
    }
    if (at < text.size() && (text[at] == '/' || text[at] == '?' || text[at] == '#')) {
        ++at;
        while (at < text.size() && is_address_char(text[at]))
            ++at;
    }
    return at;
}

// The "id" item of a query, as written.
std::optional<std::string_view> id_item(std::string_view query)
{
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view item = query.substr(0, end);
        const std::size_t equals = item.find('=');
        if (item.substr(0, equals) == "id")
            return equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        query.remove_prefix(std::min(end + 1, query.size()));
    }
    return std::nullopt;
}

// A path with its query, as the part of a link after its host, or as the web player's route.
struct route {
    std::string_view path;
    std::string_view query;
    std::string_view fragment;
};

route route_of(std::string_view rest)
{
    route r;
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        r.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        r.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    r.path = rest;
    return r;
}

// The id and kind a link of the music service names: the digits after the segment naming its
// kind (/playlist/, /song/, /program/...), or the "id" item of the query. The web player routes by
// the fragment ("/#/playlist?id=1"), which then stands for the path and query.
std::optional<typed_id> linked_id(std::string_view address)
{
    // Punctuation closing a sentence is not part of the link.
    while (!address.empty() &&
           std::string_view(".,;:!?").find(address.back()) != std::string_view::npos)
        address.remove_suffix(1);
    std::string_view scheme = "https";
    if (const std::size_t mark = address.find("://"); mark != std::string_view::npos) {
        scheme = address.substr(0, mark);
        address.remove_prefix(mark + 3);
    }
    const std::string scheme_name = ascii_lower(scheme);
    if (scheme_name != "https" && scheme_name != "http")
        return std::nullopt;
    const std::size_t authority_end = std::min(address.find_first_of("/?#"), address.size());
    std::string_view authority = address.substr(0, authority_end);
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.size() > 5 || std::stoul(std::string(port)) > 65535)
            return std::nullopt;
        authority = authority.substr(0, colon);
    }
    if (!is_service_host(ascii_lower(authority)))
        return std::nullopt;

    const route link = route_of(address.substr(authority_end));
    const route chosen = link.fragment.starts_with('/') ? route_of(link.fragment) : link;
    std::vector<std::string_view> segments;
    for (std::string_view path = chosen.path; !path.empty();) {
        const std::size_t slash = std::min(path.find('/'), path.size());
        if (slash > 0)
            segments.push_back(path.substr(0, slash));
        path.remove_prefix(std::min(slash + 1, path.size()));
    }
    if (segments.size() >= 2 && is_whole_id(segments.back())) {
        const std::string id(segments.back());
        segments.pop_back();
        if (const auto kind = kind_of_route(segments))
            return typed_id{*kind, id};
        return std::nullopt;
    }
    const auto kind = kind_of_route(segments);
    const auto id = id_item(chosen.query);
    if (!kind || !id || !is_whole_id(*id))
        return std::nullopt;
    return typed_id{*kind, std::string(*id)};
}

} // namespace

std::optional<typed_id> read_typed_id(const std::string &text, id_kind entry)
{
    const std::string_view all(text);
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t length = address_at(all.substr(at));
        if (length == 0) {
            ++at;
            continue;
        }
        if (auto linked = linked_id(all.substr(at, length)))
            return linked;
        at += length;
    }
    const std::string bare = trimmed(text);
    if (!is_whole_id(bare))
        return std::nullopt;
    return typed_id{entry, bare};
}

std::string link_of(const typed_id &typed)
{
    const char *route = "";
    switch (typed.kind) {
    case id_kind::playlist:
        route = "playlist";
        break;
    case id_kind::song:
        route = "song";
        break;
    case id_kind::album:
        route = "album";
        break;
    case id_kind::artist:
        route = "artist";
        break;
    case id_kind::radio:
        route = "djradio";
        break;
    case id_kind::program:
        route = "program";
        break;
    case id_kind::user:
        route = "user/home";
        break;
    }
    return std::string("https://music.163.com/#/") + route + "?id=" + typed.id;
}
