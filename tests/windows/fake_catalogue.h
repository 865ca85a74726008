#pragma once

// What the fake music services know, shared by them (Linux) and by the Windows test that checks
// what the program made of it. Texts are UTF-8.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct fake_track {
    std::string id;
    std::string name;
};

struct fake_playlist {
    std::string id;
    std::string nickname;
    std::vector<fake_track> tracks;
};

// The resolver answers this id's audio slowly, a few kilobytes at a time for minutes: a run on
// it is mid-transfer for as long as a test needs.
inline const std::string trickling_song_id = "9999";
// The resolver has no audio for this id: it answers 404.
inline const std::string missing_audio_id = "4040";
// The service tells all a tag holds of this song, its album's picture on the image host, and
// its lyrics with their translation; of the others it tells only their names.
inline const std::string tagged_song_id = "2004";
// Saved four songs at once: the resolver holds each of its songs' audio until four of their
// requests are open together, and counts the most ever open (/most_open). Two of its songs share
// a name, which the first of them in the playlist keeps.
inline const std::string four_at_once_playlist_id = "1005";
// Its songs trickle as trickling_song_id's does: a run on it has four songs in transfer, and the
// fifth waiting, for as long as a test needs.
inline const std::string trickling_playlist_id = "1006";

inline const std::vector<fake_playlist> &fake_playlists()
{
    static const std::vector<fake_playlist> playlists{
        {"1001", "测试者", {{"2001", "晴天"}, {"2002", "🎵夜曲"}, {"2003", "Plain Song"}}},
        {"1002", "测试者", {{"2001", "晴天"}, {missing_audio_id, "缺失的歌"}}},
        {"1003", "测试者", {{tagged_song_id, "晴天/Live"}}},
        // Names that differ in case only: NTFS holds the first two as one name, the Turkish pair
        // as two, which only the Turkish locale's case rules would make one.
        {"1004",
         "测试者",
         {{"2005", "Intro"}, {"2006", "INTRO"}, {"2007", "İstanbul"}, {"2008", "istanbul"}}},
        {four_at_once_playlist_id,
         "测试者",
         {{"2101", "一"},
          {"2102", "二"},
          {"2103", "同名"},
          {"2104", "四"},
          {"2105", "五"},
          {"2106", "同名"},
          {"2107", "七"},
          {"2108", "八"}}},
        {trickling_playlist_id,
         "测试者",
         {{"9991", "慢歌一"},
          {"9992", "慢歌二"},
          {"9993", "慢歌三"},
          {"9994", "慢歌四"},
          {"9995", "慢歌五"}}},
    };
    return playlists;
}

// The playlist of that id; it must be one of them.
inline const fake_playlist &fake_playlist_of(std::string_view id)
{
    const auto &playlists = fake_playlists();
    return *std::find_if(playlists.begin(), playlists.end(),
                         [&](const fake_playlist &playlist) { return playlist.id == id; });
}

inline bool in_playlist(std::string_view playlist_id, std::string_view song_id)
{
    const std::vector<fake_track> &tracks = fake_playlist_of(playlist_id).tracks;
    return std::any_of(tracks.begin(), tracks.end(),
                       [&](const fake_track &track) { return track.id == song_id; });
}

// An album of two of those songs, 叶惠美 by 周杰伦, in the album reply's newer shape.
inline const std::string album_id = "5001";

inline const std::vector<fake_track> &fake_songs()
{
    static const std::vector<fake_track> songs{
        {"3001", "七里香"},
        {trickling_song_id, "慢歌"},
    };
    return songs;
}

// A radio (电台), 夜读 by 主播, of three programs, listed two a page: its programs' audio is
// their main tracks', and its picture on the image host is their cover.
struct fake_episode {
    std::string id;
    std::string name;
    std::optional<int> serial;
    std::string main_track;
};

inline const std::string radio_id = "7001";

inline const std::vector<fake_episode> &fake_episodes()
{
    static const std::vector<fake_episode> episodes{
        {"8001", "第一期", 1, "2201"},
        {"8002", "第二期", 2, "2202"},
        // No number of its own: its place in the radio counts.
        {"8003", "番外", std::nullopt, "2203"},
    };
    return episodes;
}

// The audio of a song: bytes particular to its id, NULs, CR LF and bytes text would mangle
// included, longer than a TLS record so that it arrives in several. It begins as an MPEG frame
// does, not as a tag the program would drop.
inline std::string fake_audio(std::string_view id)
{
    std::string bytes = "\xff\xfb\x90";
    bytes += '\0';
    bytes += "audio of ";
    bytes += id;
    bytes += "\r\n\xff\xfb";
    unsigned state = 1;
    for (const char c : id)
        state = state * 31U + static_cast<unsigned char>(c);
    bytes.reserve(bytes.size() + 40'000);
    for (std::size_t i = 0; i < 40'000; ++i) {
        state = state * 1103515245U + 12345U;
        bytes += static_cast<char>(state >> 23);
    }
    return bytes;
}

// The album picture the image host serves: a JPEG's first bytes, then bytes of its own, NULs
// included.
inline std::string fake_cover()
{
    std::string bytes("\xff\xd8\xff\xe0\0\x10JFIF\0", 11);
    for (int i = 0; i < 2000; ++i)
        bytes += static_cast<char>(i * 7);
    return bytes + "\xff\xd9";
}
