// The length of MPEG audio as it arrives, told by its frame headers alone, and whether it falls
// short of its track.

#include "downloading/tags/mpeg_length.h"
#include "downloading/tags/short_audio.h"
#include "tests/support/mpeg_frames.h"

#include <doctest/doctest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// What the scan tells of the audio fed in pieces of that size: "not MPEG", or its length and
// whether it falls short of the track: "30014 ms, short".
std::string scanned(const std::string &audio, std::size_t piece, std::chrono::milliseconds track)
{
    mpeg_length length;
    for (std::size_t at = 0; at < audio.size(); at += piece)
        length.take(audio.data() + at, std::min(piece, audio.size() - at));
    const std::optional<std::chrono::milliseconds> came = length.length();
    if (!came)
        return "not MPEG";
    return std::to_string(came->count()) + " ms" + (falls_short(*came, track) ? ", short" : "");
}

std::string first_quarter(const std::string &bytes)
{
    return bytes.substr(0, bytes.size() / 4);
}

// Frames at 48 kHz, 24 ms each, their bit rate changing from frame to frame.
std::string variable_bit_rate(std::size_t count)
{
    // 64, 128, 192 and 320 kbit/s: three bytes a frame per kbit/s.
    constexpr std::array<unsigned char, 4> rates{0x54, 0x94, 0xb4, 0xe4};
    constexpr std::array<std::size_t, 4> sizes{192, 384, 576, 960};
    std::string frames;
    for (std::size_t at = 0; at < count; ++at)
        frames += mpeg_frame({0xfb, rates[at * 7 % 4], 0x00, sizes[at * 7 % 4]});
    return frames;
}

// MPEG-2 Layer III in mono at 32 kbit/s and 24 kHz: 96 bytes, 576 samples, 24 ms.
constexpr mpeg_frame_kind mpeg2_mono{0xf3, 0x44, 0xc0, 96};

} // namespace

TEST_CASE("a track's length from its frames, and audio that falls short of it")
{
    // 4:00 at 44.1 kHz is 9188 frames of 1152 samples.
    const std::string whole = mpeg_frames(mp3_128k_44k, 9188);
    const std::string info = xing_frame(mp3_128k_44k, "Info", 32, 9188);
    const std::string broken =
        mpeg_frames(mp3_32k_48k, 5000) + std::string(100, '\0') + mpeg_frames(mp3_32k_48k, 5000);
    struct row {
        const char *name;
        std::string audio;
        std::chrono::milliseconds track;
        std::string scanned;
    };
    const std::vector<row> rows{
        {"a whole track", whole, 240'000ms, "240013 ms"},
        {"one cut to a quarter", first_quarter(whole), 240'000ms, "60003 ms, short"},
        {"a 30 s preview of a 4 min track", mpeg_frames(mp3_128k_44k, 1149), 240'000ms,
         "30014 ms, short"},
        {"a preview of a 4 min track, at half of it", mpeg_frames(mp3_32k_48k, 5000), 240'000ms,
         "120000 ms"},
        {"a track under a minute, cut to a quarter", first_quarter(mpeg_frames(mp3_128k_44k, 1723)),
         45'000ms, "11232 ms"},
        {"a track of a minute, cut to a quarter", first_quarter(mpeg_frames(mp3_32k_48k, 2500)),
         60'000ms, "15000 ms, short"},
        // The frame counting the others is no audio.
        {"CBR with an Info header", info + whole, 240'000ms, "240013 ms"},
        {"CBR with an Info header counting more than came", first_quarter(info + whole), 240'000ms,
         "59977 ms, short"},
        {"VBR with a Xing header",
         xing_frame(mp3_32k_48k, "Xing", 32, 10'000) + variable_bit_rate(10'000), 240'000ms,
         "240000 ms"},
        {"VBR cut to a quarter", first_quarter(variable_bit_rate(10'000)), 240'000ms,
         "60000 ms, short"},
        {"VBR with a VBRI header", vbri_frame(mp3_32k_48k, 10'000) + variable_bit_rate(10'000),
         240'000ms, "240000 ms"},
        {"MPEG-2 in mono with a Xing header",
         xing_frame(mpeg2_mono, "Xing", 9, 10'000) + mpeg_frames(mpeg2_mono, 10'000), 240'000ms,
         "240000 ms"},
        // A count never shortens the frames walked: two encodes joined end to end, of 100 s and
        // 140 s, the first one's header counting its own frames alone, last 4:00.
        {"two encodes joined, the first with a Xing header",
         xing_frame(mp3_32k_48k, "Xing", 32, 4167) + mpeg_frames(mp3_32k_48k, 4167) +
             xing_frame(mp3_32k_48k, "Xing", 32, 5833) + mpeg_frames(mp3_32k_48k, 5833),
         240'000ms, "240024 ms"},
        {"a VBRI header counting fewer frames than came",
         vbri_frame(mp3_32k_48k, 1250) + mpeg_frames(mp3_32k_48k, 10'000), 240'000ms, "240000 ms"},
        // Past a place where no frame was, the rest at the frames' byte rate: a broken frame
        // never makes a song seem short.
        {"a stream broken in the middle", broken, 240'000ms, "240025 ms"},
        // A header of another sample rate is none of this stream's: 44.1 kHz frames of 104
        // bytes, counted as bytes at the 48 kHz frames' rate.
        {"frames of another sample rate after the first",
         mpeg_frames(mp3_32k_48k, 5000) + mpeg_frames({0xfb, 0x10, 0x00, 104}, 5000), 240'000ms,
         "250000 ms"},
        // There the rate of the frames before may fall short of the rest, which the encoder's
        // count then tells.
        {"VBR broken after its fast start, its Xing count the rest",
         xing_frame(mp3_32k_48k, "Xing", 32, 10'000) + mpeg_frames({0xfb, 0xe4, 0x00, 960}, 2500) +
             "junk" + mpeg_frames(mp3_32k_48k, 7500),
         240'000ms, "240000 ms"},
        {"VBR broken after its slow start, beyond its Xing count",
         xing_frame(mp3_32k_48k, "Xing", 32, 10'000) + mpeg_frames(mp3_32k_48k, 2500) + "junk" +
             variable_bit_rate(7500),
         240'000ms, "1050001 ms"},
        // The other layers and versions, each over 1000 frames.
        {"MPEG-1 Layer I, 44.1 kHz, padded", mpeg_frames({0xff, 0xc0, 0x00, 416, 4}, 1000), 8707ms,
         "8707 ms"},
        {"MPEG-1 Layer II, 48 kHz", mpeg_frames({0xfd, 0xa4, 0x00, 576}, 1000), 24'000ms,
         "24000 ms"},
        {"MPEG-2 Layer I, 24 kHz", mpeg_frames({0xf7, 0xe4, 0x00, 512}, 1000), 16'000ms,
         "16000 ms"},
        {"MPEG-2 Layer II, 16 kHz", mpeg_frames({0xf5, 0xe8, 0x00, 1440}, 1000), 72'000ms,
         "72000 ms"},
        {"MPEG-2 Layer III, 22.05 kHz, padded", mpeg_frames({0xf3, 0x80, 0x00, 208, 1}, 1000),
         26'122ms, "26122 ms"},
        {"MPEG-2.5 Layer III in mono, 8 kHz", mpeg_frames({0xe3, 0x18, 0xc0, 72}, 1000), 72'000ms,
         "72000 ms"},
        // Not MPEG, saved as it came whatever its length.
        {"a frame header and no frame where it ends",
         "\xff\xfb\x90\x00"s + "audio of 1\r\n\xff\xfb" + std::string(2000, 'a'), 240'000ms,
         "not MPEG"},
        {"one frame alone", mpeg_frame(mp3_128k_44k), 240'000ms, "not MPEG"},
        {"bytes before the first frame", "\0\0"s + mpeg_frames(mp3_128k_44k, 1149), 240'000ms,
         "not MPEG"},
        {"a free bit rate", "\xff\xfb\x00\x00"s + mpeg_frames(mp3_128k_44k, 1149), 240'000ms,
         "not MPEG"},
        {"AAC in ADTS frames", "\xff\xf1\x50\x80\x2e\x7f\xfc"s + std::string(360, 'a'), 240'000ms,
         "not MPEG"},
        {"FLAC", "fLaC\0\0\0\x22"s + std::string(2000, 'f'), 240'000ms, "not MPEG"},
        {"empty", "", 240'000ms, "not MPEG"},
    };
    for (const row &r : rows) {
        CAPTURE(r.name);
        // Whole, and in pieces whose ends fall anywhere, inside a frame's header too.
        for (const std::size_t piece :
             {r.audio.size() + 1, std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            CAPTURE(piece);
            CHECK(scanned(r.audio, piece, r.track) == r.scanned);
        }
    }
}

TEST_CASE("a track of a minute or more falls short under half its length, and says so")
{
    struct row {
        std::chrono::milliseconds audio;
        std::chrono::milliseconds track;
        bool falls_short;
        const char *reason;
    };
    const std::vector<row> rows{
        {30'014ms, 240'000ms, true, "音频不完整（0:30，应为 4:00）"},
        {119'999ms, 240'000ms, true, "音频不完整（1:59，应为 4:00）"},
        {120'000ms, 240'000ms, false, "音频不完整（2:00，应为 4:00）"},
        {29'999ms, 60'000ms, true, "音频不完整（0:29，应为 1:00）"},
        {1000ms, 59'999ms, false, "音频不完整（0:01，应为 0:59）"},
        {0ms, 3'600'000ms, true, "音频不完整（0:00，应为 60:00）"},
        {605'000ms, 1'500'000ms, true, "音频不完整（10:05，应为 25:00）"},
    };
    for (const row &r : rows) {
        CAPTURE(r.reason);
        CHECK(falls_short(r.audio, r.track) == r.falls_short);
        CHECK(short_audio_reason(r.audio, r.track) == r.reason);
    }
}
