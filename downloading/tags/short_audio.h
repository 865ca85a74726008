#pragma once

#include <chrono>
#include <string>

// Whether audio of this length is less than the track it was asked for as: under half of the
// track's length, a preview or a body broken off early. A track under a minute is never judged,
// its preview being about as long as itself.
bool falls_short(std::chrono::milliseconds audio, std::chrono::milliseconds track);

// What the user is told of it: "音频不完整（0:30，应为 4:00）".
std::string short_audio_reason(std::chrono::milliseconds audio, std::chrono::milliseconds track);
