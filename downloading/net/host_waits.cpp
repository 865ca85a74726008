/*
 * Reduces an address to a "host:port" key with libcurl's URL parser and keeps one end time per
 * key. hold() writes the map and the queries read it through the same key, so addresses that
 * differ only in path or host case share a wait. Nothing here sleeps or reads the clock: callers
 * pass the time in.
 */
#include "downloading/net/host_waits.h"
#include "downloading/text/ascii_case.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

std::string host_of(const std::string &url)
{
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char *host = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
        return {};
    std::string text = ascii_lower(host);
    curl_free(host);
    return text;
}

std::string server_of(const std::string &url)
{
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    char *port = nullptr;
    // The flag yields 443 for an https address without a port, which then shares its key with one
    // that spells out :443.
    if (curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK || !port)
        return {};
    const std::string port_text = port;
    curl_free(port);
    const std::string host = host_of(url);
    return host.empty() ? std::string() : host + ':' + port_text;
}

void host_waits::hold(const std::string &url, clock::time_point until)
{
    clock::time_point &held = until_of[server_of(url)];
    held = std::max(held, until);
}

bool host_waits::holds(const std::string &url, clock::time_point now) const
{
    return now < until(url);
}

host_waits::clock::time_point host_waits::until(const std::string &url) const
{
    const auto found = until_of.find(server_of(url));
    return found == until_of.end() ? clock::time_point{} : found->second;
}

std::optional<host_waits::clock::time_point> host_waits::next_end(clock::time_point now) const
{
    std::optional<clock::time_point> earliest;
    for (const auto &[host, until] : until_of) {
        // Ended waits stay in the map and are passed over here: with ends at 5, 20 and 30, time 10
        // gives 20.
        if (until > now && (!earliest || until < *earliest))
            earliest = until;
    }
    return earliest;
}
