/*
 * Judges audio against its track's expected length and words the shortfall for the user.
 */
#include "downloading/tags/short_audio.h"

namespace {

// m:ss, the seconds begun left out, as players show a length.
std::string minutes_and_seconds(std::chrono::milliseconds length)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(length).count();
    const long long rest = seconds % 60;
    // Minutes never roll into hours: 3661 seconds give "61:01".
    return std::to_string(seconds / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

} // namespace

bool falls_short(std::chrono::milliseconds audio, std::chrono::milliseconds track)
{
    // Exactly half passes: for a 4:00 track, 2:00 is enough and 1:59 falls short.
    return track >= std::chrono::minutes(1) && audio * 2 < track;
}

std::string short_audio_reason(std::chrono::milliseconds audio, std::chrono::milliseconds track)
{
    return "音频不完整（" + minutes_and_seconds(audio) + "，应为 " + minutes_and_seconds(track) +
           "）";
}
