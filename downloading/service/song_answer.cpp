/*
 * Judges an answer by excluding failed statuses and three textual media types, not by listing
 * audio ones, so a successful answer with an empty or unfamiliar type, such as
 * application/octet-stream, still counts as a song.
 */
#include "downloading/service/song_answer.h"
#include "downloading/text/ascii_case.h"

#include <algorithm>

bool is_song(const reply_head &head)
{
    if (!is_success(head.status))
        return false;
    // The media type alone, without its parameters, in lower case.
    std::string type = head.content_type.substr(0, head.content_type.find(';'));
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    type.erase(type.begin(), std::find_if_not(type.begin(), type.end(), space));
    type.erase(std::find_if_not(type.rbegin(), type.rend(), space).base(), type.end());
    type = ascii_lower(type);
    return type != "text/html" && type != "text/plain" && type != "application/json";
}
