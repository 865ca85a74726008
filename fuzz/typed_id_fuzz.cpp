// Any bytes as UTF-8 text typed into either entry. The ID read is 1 to 19 ASCII digits; the
// entry decides its kind only when the trimmed text is the ID itself, and anything else read
// comes from a link of the music service, the same whichever entry holds it. The ID's own link
// reads back as the ID.

#include "downloading/service/typed_id.h"
#include "downloading/text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool holds, const char *what, const std::string &text)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s: \"%s\"\n", what, text.c_str());
        std::abort();
    }
}

bool is_whole_id(const std::string &id)
{
    return !id.empty() && id.size() <= 19 &&
           std::ranges::all_of(id, [](char c) { return c >= '0' && c <= '9'; });
}

bool mentions_the_service(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text.find("163.com") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto in_playlist = read_typed_id(text, id_kind::playlist);
    const auto in_song = read_typed_id(text, id_kind::song);

    require(in_playlist.has_value() == in_song.has_value(), "read in one entry only", text);
    if (!in_playlist)
        return 0;
    require(is_whole_id(in_playlist->id), "not 1 to 19 ASCII digits", text);
    require(in_playlist->id == in_song->id, "another id in the other entry", text);
    require(read_typed_id(link_of(*in_playlist), id_kind::song) == in_playlist,
            "its link read back as another id", text);
    if (in_playlist->id == trimmed(text)) {
        require(in_playlist->kind == id_kind::playlist && in_song->kind == id_kind::song,
                "a typed id not of its entry's kind", text);
    } else {
        require(in_playlist->kind == in_song->kind, "a link's kind depends on the entry", text);
        require(mentions_the_service(text), "an id from no service link", text);
    }
    return 0;
}
