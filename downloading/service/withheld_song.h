#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <unordered_map>

// A song the music service does not serve an anonymous listener: for members only, of an album
// sold apart, without copyright, or outside mainland China. Its media address then leads to the
// service's 404 page instead of the audio.

// Why one element of a reply's "privileges" says the song is withheld, in the user's words:
// "无版权" (st below 0), "仅限会员" (fee 1), "需购买专辑" (fee 4). std::nullopt when it says
// none of these, also for a song it marks not playable (pl 0) without saying why.
std::optional<std::string> withheld_reason(const boost::json::value &privilege);

// Those reasons of a reply's top-level "privileges", by song id in exact decimal digits. A reply
// without them, or an element of another shape, gives none; nothing throws.
std::unordered_map<std::string, std::string> read_withheld_reasons(const boost::json::value &reply);

// Whether an address, the last of an audio request's redirects, is the music service's 404 page:
// its path "/404" on the service's host, whatever its scheme and port.
bool is_service_404_page(const std::string &address, const std::string &service_host);

// The reason a withheld song fails with, for the user: the privilege's when the reply gave one.
std::string withheld_song_failure(const std::optional<std::string> &reason);
