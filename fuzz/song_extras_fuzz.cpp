// Any bytes as a song's audio and as its lyrics, both as the service sends them, and as the start
// of a song file. The audio less the service's tags is the same however the pieces fall, never
// longer than what came, and every byte of it when there is no tag at either end; lyrics of any
// text merge without a fault into lines that each end, and as a song's title and artist make a
// header of whole tag lines; a file's song id is digits, read from no more than the bytes its
// header says may hold it.

#include "downloading/tags/lrc_header.h"
#include "downloading/tags/merged_lyrics.h"
#include "downloading/tags/service_tag_filter.h"
#include "downloading/tags/song_id_frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

std::string filtered(std::string_view audio, std::size_t piece)
{
    service_tag_filter filter;
    std::string out;
    for (std::size_t at = 0; at < audio.size(); at += piece)
        filter.take(audio.data() + at, std::min(piece, audio.size() - at), out);
    filter.finish(out);
    return out;
}

void check_filter(std::string_view audio, std::size_t piece)
{
    const std::string whole = filtered(audio, std::max<std::size_t>(audio.size(), 1));
    require(filtered(audio, piece) == whole, "the pieces change what passes");
    require(whole.size() <= audio.size(), "more passes than came");
    const bool tag_at_end = audio.size() >= 128 && audio.substr(audio.size() - 128, 3) == "TAG";
    if (!audio.starts_with("ID3") && !tag_at_end)
        require(whole == audio, "audio without tags does not pass whole");
}

void check_lyrics(std::string_view text)
{
    const std::size_t split = std::min(text.find('\0'), text.size());
    const std::string original(text.substr(0, split));
    const std::string translation(split < text.size() ? text.substr(split + 1) : "");
    const std::string merged = merged_lyrics(original, translation);
    require(merged.empty() || merged.back() == '\n', "a merged line does not end");
    // The same texts as a song's title and artist: each header line one "[key:value]".
    song_details song;
    song.tags.title = original;
    song.tags.artists = {translation};
    const std::string header = lrc_header(song);
    for (std::size_t at = 0; at < header.size();) {
        const std::size_t end = header.find('\n', at);
        require(end != std::string::npos, "a header line does not end");
        const std::string_view line = std::string_view(header).substr(at, end - at);
        require(line.starts_with('[') && line.ends_with(']') &&
                    line.find_first_of("[]", 1) == line.size() - 1,
                "a header line that is not one tag");
        at = end + 1;
    }
    require(lrc_file_bytes(header, merged).starts_with("\xef\xbb\xbf" + header),
            "no byte order mark and header first");
}

void check_song_id(std::string_view start)
{
    const std::optional<std::string> id = read_song_id_frame(start);
    const std::size_t extent = song_id_extent(start.substr(0, 10));
    require(extent <= song_id_reach, "an id read beyond the reach");
    require(read_song_id_frame(start.substr(0, extent)) == id, "an id read beyond the extent");
    if (id)
        require(
            !id->empty() && id->size() <= 19 &&
                std::all_of(id->begin(), id->end(), [](char c) { return c >= '0' && c <= '9'; }),
            "an id that is not digits");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    if (bytes.empty())
        return 0;
    // The first byte chooses the size of the pieces the audio arrives in.
    const std::size_t piece = static_cast<unsigned char>(bytes.front()) % 64 + 1;
    check_filter(bytes.substr(1), piece);
    check_lyrics(bytes.substr(1));
    check_song_id(bytes.substr(1));
    return 0;
}
