#pragma once

#include <optional>
#include <string>

// A radio (电台) is a podcast's list of programs; a user is a listener, whose library is their
// playlists.
enum class id_kind { playlist, song, album, artist, radio, program, user };

struct typed_id {
    id_kind kind;
    std::string id;

    friend bool operator==(const typed_id &, const typed_id &) = default;
};

// The ID in an entry's text (UTF-8), typed into the entry of the given kind. A link of the music
// service anywhere in the text gives its id and its own kind; otherwise the text without
// surrounding spaces. Empty when what remains is not a whole ID (1 to 19 decimal digits).
std::optional<typed_id> read_typed_id(const std::string &text, id_kind entry);

// The web player's link of the ID's page, "https://music.163.com/#/djradio?id=1", which
// read_typed_id reads back as the same ID in either entry.
std::string link_of(const typed_id &typed);
