#include "downloading/tags/lyrics_reply.h"

#include "downloading/service/reply_reading.h"
#include "downloading/service/service_query.h"

#include <string_view>

namespace {

bool is_set(const boost::json::value &reply, std::string_view name)
{
    const boost::json::value *flag = field(reply, name);
    return flag && flag->is_bool() && flag->get_bool();
}

// The "lyric" text of the named part, empty when it has none or it is only white space.
std::string lyric_text(const boost::json::value &reply, std::string_view part)
{
    const boost::json::value *of = field(reply, part);
    const boost::json::value *lyric = of ? field(*of, "lyric") : nullptr;
    const boost::json::string *text = lyric ? lyric->if_string() : nullptr;
    if (!text || std::string_view(*text).find_first_not_of(" \t\r\n") == std::string_view::npos)
        return {};
    return std::string(*text);
}

} // namespace

std::string lyric_query(const std::string &song_id)
{
    // -1 asks for the latest version of the lyrics, the karaoke lyrics and the translation.
    return "/api/song/lyric?id=" + query_text(song_id) + "&lv=-1&kv=-1&tv=-1";
}

std::optional<song_lyrics> read_lyrics(const boost::json::value &reply)
{
    if (is_set(reply, "nolyric") || is_set(reply, "uncollected"))
        return std::nullopt;
    song_lyrics lyrics{lyric_text(reply, "lrc"), lyric_text(reply, "tlyric")};
    if (lyrics.original.empty())
        return std::nullopt;
    return lyrics;
}
