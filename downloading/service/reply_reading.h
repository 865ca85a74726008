#pragma once

#include "downloading/failures.h"
#include "downloading/song_list.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The reply as JSON; not_json_error for anything else, nested beyond 1,024 levels, or not UTF-8.
boost::json::value parse_json_reply(std::string_view body);

// A JSON number that is a whole number known exactly: |n| < 2^53. From 2^53 on, a number written
// with a fraction or exponent ("9007199254740993.0") is read as the double next to it, so it may
// name another song; the same limit holds for integers written plainly, so that one rule serves
// whatever form the service writes. std::nullopt for anything else.
std::optional<std::int64_t> exact_integer(const boost::json::value &value);

// The named field of an object, or nullptr when `of` is no object or lacks it.
const boost::json::value *field(const boost::json::value &of, std::string_view name);

// The named field of an object; reply_field_error when `of` is no object or lacks it.
const boost::json::value &member(const boost::json::value &of, std::string_view name);

// The field's text; reply_field_error when it is missing or no text.
std::string text_member(const boost::json::value &of, std::string_view name);

// The field's array; reply_field_error when `of` is not an object, lacks it or holds no array.
const boost::json::array &array_member(const boost::json::value &of, std::string_view name);

// The field's text when it is a non-empty text; nothing for a missing field or another kind.
std::optional<std::string> nonempty_text(const boost::json::value *value);

// The field's number when it is a whole number above 0; nothing otherwise.
std::optional<std::int64_t> positive_integer(const boost::json::value *value);

// reply_field_error when the reply's code is 404, the service's word that it knows no such
// thing: "the music service knows no such <kind> (code 404)".
void check_known(const boost::json::value &reply, std::string_view kind);

// The top-level "code" of a reply when it is a whole number: 200, or 404 for what is missing,
// 406 when rate-limiting, -460 or -462 for a client taken for a robot.
std::optional<std::int64_t> read_service_code(const boost::json::value &reply);

// How the music service asks a client to wait, as the client's log line says it: by the HTTP
// status (429, 503), or by its own code in a JSON reply (405, 406). std::nullopt when it does not.
std::optional<std::string> status_asking_to_wait(long status);
std::optional<std::string> code_asking_to_wait(const std::optional<std::int64_t> &code);

// result / creator / nickname of a playlist reply.
std::string read_nickname(const boost::json::value &reply);

// result / name of a playlist reply; empty when it has none, since the list is an extra.
std::string read_playlist_name(const boost::json::value &reply);

// Stores result / tracks into the list: each name cut before its first "/", with the track's
// integer id written as its exact decimal digits.
void read_tracks(const boost::json::value &reply, song_list_map &into);

// Stores one track of a reply with its details: its name cut before its first "/", its integer
// id as its exact decimal digits.
void store_track(const boost::json::value &track, song_list_map &into, song_details details);

// Stores each song's whole name of a song reply, mapped to the id as typed. Songs read before
// a bad element stay stored.
void read_songs(const boost::json::value &reply, const std::string &song_id, song_list_map &into);

// A track's name up to, not including, its first "/".
std::string cut_track_name(std::string_view name);
