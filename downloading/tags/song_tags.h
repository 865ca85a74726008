#pragma once

#include <boost/json/value.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What a song file's tag says of the song. Each field is left out when the service did not say.
struct song_tags {
    std::optional<std::string> title;
    std::vector<std::string> artists;
    // The album's own artist, by which a player keeps an album with a guest on some songs one
    // album: said by an album's reply and an artist's page, not by a playlist's or a song's.
    std::optional<std::string> album_artist;
    std::optional<std::string> album;
    std::optional<int> track_number;
    std::optional<std::string> disc; // "1" or "1/2", as ID3 writes a part of a set
    std::optional<int> year;
    // A radio's program: "Podcast" as the genre, by which players keep shows apart from music,
    // and the program's description as the comment (COMM).
    std::optional<std::string> genre;
    std::optional<std::string> comment;
    // The address of the song's page (WOAS), by which a later run knows the file's song.
    std::optional<std::string> page;
    // The song's lyrics (USLT), time stamps kept, as players that show timed lyrics read them;
    // empty for a song the service said has none, which players pass over and a later run
    // takes as the service's answer. Left out while they are not known.
    std::optional<std::string> lyrics;
    std::string cover;      // image bytes, empty when there is none
    std::string cover_mime; // "image/jpeg" or "image/png" with a cover
};

// The tags of one track of a playlist reply or one song of a song reply, in the older shape
// (artists, album, disc, album.publishTime) or the newer one (ar, al, cd, publishTime); the
// track number is "no", else "position". A field
// missing or of the wrong type is left out, as is 0 for a number; nothing throws. The cover's
// bytes are fetched apart, from read_cover_address().
song_tags read_song_tags(const boost::json::value &track);

// The year of a time in milliseconds since 1970, within the four digits TYER holds; none for a
// missing field or 0. The service gives an album's date as midnight in China (UTC+8), which in
// UTC is still the day before, and a program's time of making the same way.
std::optional<int> read_year(const boost::json::value *value);

// The artists as one text, joined by "/" as ID3v2.3 separates performers; none without artists.
std::optional<std::string> artists_text(const std::vector<std::string> &artists);

// What a song's file is to carry besides its audio, as the lookup's reply said it: the tag's
// texts and where its cover is.
struct song_details {
    song_tags tags;
    std::optional<std::string> cover_address;
    std::optional<std::chrono::milliseconds> duration; // "dt", or "duration" in the older shape
    // Why the reply's privileges say the service withholds the song, in the user's words.
    std::optional<std::string> withheld;
    // A radio's program, whose audio is that of its main track, not of its own id; it has no
    // lyrics to ask for. Songs have neither.
    std::optional<std::string> audio_id;
    bool has_lyrics = true;
    // Why the audio may come shorter than its length, in the user's words: a paid program gives
    // those who have not bought it a clip.
    std::optional<std::string> short_reason;
};

song_details read_song_details(const boost::json::value &track);
