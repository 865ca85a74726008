#pragma once

// MPEG audio streams made for the tests: valid frame headers, each frame's payload filler that
// itself looks like frame headers, so that only a walk by the headers' lengths reads them right.

#include <cstddef>
#include <cstdint>
#include <string>

// One kind of frame, as a table of the format gives it: the header's bytes after the sync byte
// (padding off) and the frame's size, header included.
struct mpeg_frame_kind {
    unsigned char version_and_layer; // 0xfb MPEG-1 Layer III, 0xf3 MPEG-2, 0xe3 MPEG-2.5, ...
    unsigned char bit_rate_and_sample_rate;
    unsigned char channels; // 0x00 stereo, 0xc0 mono
    std::size_t size;
    std::size_t padding = 0; // what a padded frame adds (4 in Layer I), when every other is
};

// MPEG-1 Layer III at 128 kbit/s and 44.1 kHz: 417 bytes, 418 padded; 1152 samples.
inline constexpr mpeg_frame_kind mp3_128k_44k{0xfb, 0x90, 0x00, 417, 1};
// MPEG-1 Layer III at 32 kbit/s and 48 kHz: 96 bytes, 24 ms.
inline constexpr mpeg_frame_kind mp3_32k_48k{0xfb, 0x14, 0x00, 96};

// One frame's bytes: its header, then filler up to its size.
inline std::string mpeg_frame(const mpeg_frame_kind &kind, bool padded = false)
{
    const auto third = static_cast<char>(kind.bit_rate_and_sample_rate | (padded ? 0x02 : 0x00));
    std::string frame{'\xff', static_cast<char>(kind.version_and_layer), third,
                      static_cast<char>(kind.channels)};
    const std::size_t size = kind.size + (padded ? kind.padding : 0);
    const std::string filler("\xff\xfb\x90\x00", 4);
    while (frame.size() < size)
        frame += filler;
    frame.resize(size);
    return frame;
}

// Frames of that kind, one after another, every other one padded when the kind pads.
inline std::string mpeg_frames(const mpeg_frame_kind &kind, std::size_t count)
{
    std::string frames;
    for (std::size_t at = 0; at < count; ++at)
        frames += mpeg_frame(kind, kind.padding > 0 && at % 2 == 1);
    return frames;
}

inline void put_big_endian_32(std::string &bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<char>(value >> (24 - 8 * k));
}

// A first frame of that kind holding no audio but a header that counts the stream's frames:
// "Xing" or "Info" after the side information, which is `side` bytes long (32 for MPEG-1 in
// stereo, 17 in mono and for MPEG-2 in stereo, 9 for MPEG-2 in mono).
inline std::string xing_frame(const mpeg_frame_kind &kind, const char *name, std::size_t side,
                              std::uint32_t frames)
{
    std::string frame = mpeg_frame(kind);
    frame.replace(4 + side, 4, name);
    put_big_endian_32(frame, 4 + side + 4, 0x0f); // frames, bytes, table of contents, quality
    put_big_endian_32(frame, 4 + side + 8, frames);
    return frame;
}

// The same as a VBRI header, 32 bytes after the frame header whatever the channels.
inline std::string vbri_frame(const mpeg_frame_kind &kind, std::uint32_t frames)
{
    std::string frame = mpeg_frame(kind);
    frame.replace(36, 4, "VBRI");
    frame.replace(40, 10, std::string(10, '\x01')); // version, delay, quality, bytes
    put_big_endian_32(frame, 50, frames);
    return frame;
}
