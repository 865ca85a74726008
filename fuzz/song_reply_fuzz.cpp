// Any bytes as the music service's song reply: the reading either refuses them with its own
// errors or stores each song under the id as typed.

#include "downloading/service/reply_reading.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char *>(data), size);
    const std::string typed = "186016";
    song_list_map songs;
    try {
        read_songs(parse_json_reply(body), typed, songs);
    } catch (const not_json_error &) {
    } catch (const reply_field_error &) {
    }
    for (const auto &[name, id] : songs) {
        if (id != typed) {
            std::fprintf(stderr, "invariant broken: a song stored under another id\n");
            std::abort();
        }
    }
    return 0;
}
