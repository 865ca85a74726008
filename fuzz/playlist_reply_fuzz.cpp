// Any bytes as the music service's playlist reply: the reading either refuses them with its own
// errors or stores tracks whose names hold no "/" and whose ids are exact decimal integers.

#include "downloading/reply_reading.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QJsonDocument reply;
    try {
        reply = parse_json_reply(body);
    } catch (const not_json_error &) {
        return 0;
    }
    try {
        (void)read_nickname(reply);
    } catch (const reply_field_error &) {
    }

    song_list_map tracks;
    try {
        read_tracks(reply, tracks);
    } catch (const reply_field_error &) {
    }
    for (const auto &[name, id] : tracks) {
        require(!name.contains(u'/'), "a track name holds a slash");
        bool number = false;
        require(QString::number(id.toLongLong(&number)) == id && number,
                "a track id is not exact decimal digits");
    }
    return 0;
}
