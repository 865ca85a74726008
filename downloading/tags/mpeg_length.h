#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// How long an MPEG audio stream lasts (MPEG-1, 2 or 2.5, Layer I, II or III), told from its
// frame headers as it arrives in pieces of any size; nothing is decoded. It is MPEG when it
// begins with a frame header and a second one follows where the first frame ends; from there it
// walks from header to header by the length each declares, reading no payload but the first
// frame's few bytes where a Xing, Info or VBRI header counts the track's frames. Across pieces
// it holds only those first bytes and then a header's four.
class mpeg_length {
public:
    void take(const char *data, std::size_t size);
    // The length of what came so far, once it is MPEG.
    std::optional<std::chrono::milliseconds> length() const;

private:
    // The first frame's bytes that may hold a Xing, Info or VBRI header's frame count.
    static constexpr std::size_t first_bytes = 54;

    enum class stage { header, first_frame, frame, lost, not_mpeg };

    void read_header();
    void read_first_frame();
    void end_frame();

    stage at = stage::header;
    std::array<unsigned char, first_bytes> held{};
    std::size_t held_size = 0;
    std::size_t frame_size = 0; // of the frame being walked, header included
    std::size_t frame_left = 0; // bytes of it still to come
    unsigned version_bits = 0;  // of the first frame, which every later one must share
    unsigned layer_bits = 0;
    unsigned rate_bits = 0;
    unsigned sample_rate = 0;
    unsigned frame_samples = 0;
    bool first_mono = false;
    bool frame_is_audio = true;      // false for a first frame that only counts the others
    std::uint64_t frames = 0;        // headers found where one was due
    std::uint64_t audio_samples = 0; // of the whole audio frames walked
    std::uint64_t audio_bytes = 0;
    std::uint64_t lost_bytes = 0;           // from where a header was due and none was
    std::optional<std::uint64_t> counted{}; // frames, as the first frame's own header says
};
