#include "downloading/tags/mpeg_length.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t header_size = 4;

struct frame_header {
    unsigned version_bits; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    unsigned layer_bits;   // 3 Layer I, 2 Layer II, 1 Layer III
    unsigned rate_bits;
    unsigned sample_rate;
    unsigned samples;
    std::size_t size; // header included
    bool mono;
};

// Kilobits per second by bit rate index.
constexpr std::array<std::array<unsigned short, 15>, 5> bit_rates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2, 2.5 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}, // MPEG-2, 2.5 Layers II, III
}};
constexpr std::array<unsigned, 3> sample_rates{44100, 48000,
                                               32000}; // MPEG-1's; halved for each later

// The frame whose four header bytes these are. Reserved values, a free bit rate (its frame's
// length is not in the header) and a bad one are no frame.
std::optional<frame_header> read_frame_header(const unsigned char *bytes)
{
    if (bytes[0] != 0xff || (bytes[1] & 0xe0) != 0xe0)
        return {};
    const unsigned version = (bytes[1] >> 3) & 3U;
    const unsigned layer = (bytes[1] >> 1) & 3U;
    const unsigned bit_rate_index = bytes[2] >> 4;
    const unsigned rate = (bytes[2] >> 2) & 3U;
    if (version == 1 || layer == 0 || bit_rate_index == 0 || bit_rate_index == 15 || rate == 3)
        return {};
    const bool mpeg1 = version == 3;
    const unsigned layer_number = 4 - layer;
    const std::size_t row = mpeg1 ? layer_number - 1 : (layer_number == 1 ? 3 : 4);
    const unsigned long bits_per_second = bit_rates[row][bit_rate_index] * 1000UL;
    const unsigned sample_rate = sample_rates[rate] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const unsigned padding = (bytes[2] >> 1) & 1U;
    frame_header header{version, layer, rate, sample_rate, 0, 0, (bytes[3] >> 6) == 3};
    if (layer_number == 1) {
        header.samples = 384;
        header.size = (12 * bits_per_second / sample_rate + padding) * 4;
    } else {
        header.samples = layer_number == 3 && !mpeg1 ? 576 : 1152;
        header.size = header.samples / 8 * bits_per_second / sample_rate + padding;
    }
    return header;
}

std::uint32_t big_endian_32(const unsigned char *bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

} // namespace

void mpeg_length::take(const char *data, std::size_t size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    while (size > 0) {
        std::size_t taken = 0;
        switch (at) {
        case stage::header:
            taken = std::min(size, header_size - held_size);
            std::memcpy(held.data() + held_size, bytes, taken);
            held_size += taken;
            if (held_size == header_size)
                read_header();
            break;
        case stage::first_frame:
            taken = std::min(size, std::min(frame_size, first_bytes) - held_size);
            std::memcpy(held.data() + held_size, bytes, taken);
            held_size += taken;
            frame_left -= taken;
            if (held_size == std::min(frame_size, first_bytes)) {
                read_first_frame();
                at = stage::frame;
                if (frame_left == 0)
                    end_frame();
            }
            break;
        case stage::frame:
            taken = std::min(size, frame_left);
            frame_left -= taken;
            if (frame_left == 0)
                end_frame();
            break;
        case stage::lost:
            lost_bytes += size;
            return;
        case stage::not_mpeg:
            return;
        }
        bytes += taken;
        size -= taken;
    }
}

std::optional<std::chrono::milliseconds> mpeg_length::length() const
{
    if (frames < 2)
        return {};
    std::uint64_t samples = audio_samples;
    // Past a place where the next header was not, the rest counts at the byte rate of the
    // frames before: the stream may have gone on after a broken frame, and a song is never to
    // seem shorter than it is.
    // That estimate may fall short where the bit rate changes; the encoder's count of its frames
    // then tells the rest. Where the walk went through, it is exact: a count below it is of the
    // first of encodes joined end to end, and one above it of a body cut short.
    if (lost_bytes > 0 && audio_bytes > 0) {
        samples += static_cast<std::uint64_t>(static_cast<double>(lost_bytes) *
                                              static_cast<double>(audio_samples) /
                                              static_cast<double>(audio_bytes));
        if (counted)
            samples = std::max(samples, *counted * frame_samples);
    }
    return std::chrono::milliseconds(samples * 1000 / sample_rate);
}

void mpeg_length::read_header()
{
    const std::optional<frame_header> header = read_frame_header(held.data());
    const bool follows = header && (frames == 0 || (header->version_bits == version_bits &&
                                                    header->layer_bits == layer_bits &&
                                                    header->rate_bits == rate_bits));
    if (!follows) {
        if (frames < 2) {
            at = stage::not_mpeg;
        } else {
            at = stage::lost;
            lost_bytes += header_size;
        }
        return;
    }
    ++frames;
    frame_size = header->size;
    frame_left = frame_size - header_size;
    if (frames > 1) {
        at = stage::frame;
        return;
    }
    version_bits = header->version_bits;
    layer_bits = header->layer_bits;
    rate_bits = header->rate_bits;
    sample_rate = header->sample_rate;
    frame_samples = header->samples;
    first_mono = header->mono;
    at = stage::first_frame;
}

void mpeg_length::end_frame()
{
    if (frame_is_audio) {
        audio_samples += frame_samples;
        audio_bytes += frame_size;
    }
    frame_is_audio = true;
    held_size = 0;
    at = stage::header;
}

void mpeg_length::read_first_frame()
{
    // A Layer III stream may begin with a frame that holds no audio but a header counting the
    // stream's frames: Xing's (named "Info" for a constant bit rate) after the side information,
    // or VBRI's at a fixed place.
    if (layer_bits != 1)
        return;
    const bool mpeg1 = version_bits == 3;
    const std::size_t xing_at =
        header_size + (mpeg1 ? (first_mono ? 17 : 32) : (first_mono ? 9 : 17));
    constexpr std::size_t vbri_at = header_size + 32;
    std::optional<std::uint32_t> frame_count;
    if (xing_at + 12 <= held_size && (std::memcmp(held.data() + xing_at, "Xing", 4) == 0 ||
                                      std::memcmp(held.data() + xing_at, "Info", 4) == 0)) {
        frame_is_audio = false;
        if (big_endian_32(held.data() + xing_at + 4) & 1U)
            frame_count = big_endian_32(held.data() + xing_at + 8);
    } else if (vbri_at + 18 <= held_size && std::memcmp(held.data() + vbri_at, "VBRI", 4) == 0) {
        frame_is_audio = false;
        frame_count = big_endian_32(held.data() + vbri_at + 14);
    }
    // A count of none says nothing.
    if (frame_count && *frame_count > 0)
        counted = *frame_count;
}
