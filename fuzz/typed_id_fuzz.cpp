// Any bytes as UTF-8 text typed into either entry. The ID read is 1 to 19 ASCII digits; the
// entry decides its kind only when the trimmed text is the ID itself, and anything else read
// comes from a link of the music service, the same whichever entry holds it.

#include "downloading/service/typed_id.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool holds, const char *what, const QString &text)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s: \"%s\"\n", what, qPrintable(text));
        std::abort();
    }
}

bool is_whole_id(const QString &id)
{
    return !id.isEmpty() && id.size() <= 19 &&
           std::ranges::all_of(id, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto in_playlist = read_typed_id(text, id_kind::playlist);
    const auto in_song = read_typed_id(text, id_kind::song);

    require(in_playlist.has_value() == in_song.has_value(), "read in one entry only", text);
    if (!in_playlist)
        return 0;
    require(is_whole_id(in_playlist->id), "not 1 to 19 ASCII digits", text);
    require(in_playlist->id == in_song->id, "another id in the other entry", text);
    if (in_playlist->id == text.trimmed()) {
        require(in_playlist->kind == id_kind::playlist && in_song->kind == id_kind::song,
                "a typed id not of its entry's kind", text);
    } else {
        require(in_playlist->kind == in_song->kind, "a link's kind depends on the entry", text);
        require(text.contains(u"163.com", Qt::CaseInsensitive), "an id from no service link", text);
    }
    return 0;
}
