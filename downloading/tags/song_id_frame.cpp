#include "downloading/tags/song_id_frame.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view page_prefix = "https://music.163.com/song?id=";
constexpr std::string_view program_page_prefix = "https://music.163.com/program?id=";
constexpr std::string_view program_key_prefix = "program:";
constexpr std::size_t header_size = 10;
// The longest id a typed ID may be, and so the longest a file may name.
constexpr std::size_t max_id_digits = 19;

std::uint32_t byte_at(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

std::size_t plain_size(std::string_view bytes, std::size_t at)
{
    return std::size_t{byte_at(bytes, at)} << 24 | byte_at(bytes, at + 1) << 16 |
           byte_at(bytes, at + 2) << 8 | byte_at(bytes, at + 3);
}

// Seven bits a byte, the high bit always clear; nothing when one is set.
std::optional<std::size_t> syncsafe_size(std::string_view bytes, std::size_t at)
{
    std::size_t size = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        if (byte_at(bytes, i) & 0x80)
            return std::nullopt;
        size = size << 7 | byte_at(bytes, i);
    }
    return size;
}

// The tag's major version (3 or 4) and its size after the header, from its header.
struct tag_header {
    std::uint32_t version;
    std::uint32_t flags;
    std::size_t size;
};

std::optional<tag_header> read_tag_header(std::string_view bytes)
{
    if (bytes.size() < header_size || !bytes.starts_with("ID3"))
        return std::nullopt;
    const std::uint32_t version = byte_at(bytes, 3);
    if (version != 3 && version != 4)
        return std::nullopt;
    const std::optional<std::size_t> size = syncsafe_size(bytes, 6);
    if (!size)
        return std::nullopt;
    return tag_header{version, byte_at(bytes, 5), *size};
}

bool is_frame_id(std::string_view id)
{
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

bool is_id(std::string_view id)
{
    return !id.empty() && id.size() <= max_id_digits &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The id in a page address as Melvoran writes it, a program's as its key; a URL frame's text
// may end in a zero byte.
std::optional<std::string> page_id(std::string_view address)
{
    while (address.ends_with('\0'))
        address.remove_suffix(1);
    if (address.starts_with(page_prefix) && is_id(address.substr(page_prefix.size())))
        return std::string(address.substr(page_prefix.size()));
    if (address.starts_with(program_page_prefix) &&
        is_id(address.substr(program_page_prefix.size())))
        return program_key(std::string(address.substr(program_page_prefix.size())));
    return std::nullopt;
}

} // namespace

std::string program_key(const std::string &program_id)
{
    return std::string(program_key_prefix) + program_id;
}

std::string id_of_key(const std::string &key)
{
    return key.starts_with(program_key_prefix) ? key.substr(program_key_prefix.size()) : key;
}

std::string song_page_address(const std::string &id)
{
    if (id.starts_with(program_key_prefix))
        return std::string(program_page_prefix) + id.substr(program_key_prefix.size());
    return std::string(page_prefix) + id;
}

std::size_t tag_extent(std::string_view header)
{
    const std::optional<tag_header> tag = read_tag_header(header);
    return tag ? header_size + tag->size : 0;
}

std::size_t song_id_extent(std::string_view header)
{
    return std::min(tag_extent(header), song_id_reach);
}

song_frames read_song_frames(std::string_view start)
{
    song_frames found;
    const std::optional<tag_header> tag = read_tag_header(start);
    // Unsynchronisation would have to be undone before the frames could be read.
    if (!tag || tag->flags & 0x80)
        return found;
    const std::string_view frames =
        start.substr(0, std::min({start.size(), header_size + tag->size, song_id_reach}));
    std::size_t at = header_size;
    if (tag->flags & 0x40) {
        // An extended header: v2.3 gives its size after the size field, v2.4 its whole size.
        if (frames.size() < at + 4)
            return found;
        const std::optional<std::size_t> size =
            tag->version == 3 ? plain_size(frames, at) + 4 : syncsafe_size(frames, at);
        if (!size)
            return found;
        at += *size;
    }
    while (at + header_size <= frames.size()) {
        const std::string_view id = frames.substr(at, 4);
        if (id == "APIC" || !is_frame_id(id))
            break; // the cover, the padding, or bytes that are no frame
        const std::optional<std::size_t> size =
            tag->version == 3 ? plain_size(frames, at + 4) : syncsafe_size(frames, at + 4);
        if (!size)
            break;
        // The lyrics are known by their frame's header alone, even when their text runs past
        // the bytes given; they count only in a file that names its song.
        if (id == "USLT")
            found.lyrics = true;
        if (*size > frames.size() - at - header_size)
            break;
        // Compressed, encrypted, grouped or otherwise transformed content is no address as is.
        const bool plain = byte_at(frames, at + 9) == 0;
        if (id == "WOAS" && plain && !found.id)
            found.id = page_id(frames.substr(at + header_size, *size));
        at += header_size + *size;
    }
    if (!found.id)
        found.lyrics = false;
    return found;
}

std::optional<std::string> read_song_id_frame(std::string_view start)
{
    return read_song_frames(start).id;
}
