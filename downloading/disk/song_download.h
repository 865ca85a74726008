#pragma once

#include "downloading/disk/song_file.h"
#include "downloading/tags/mpeg_length.h"
#include "downloading/tags/service_tag_filter.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The body of one audio answer that is a song, on its way into the song's folder after the
// song's own tag and less the service's tags. Its file work is the disk workers'.
class song_download {
public:
    // The track's length, when the service says it, is what the audio is held up against.
    song_download(std::filesystem::path folder, std::string tag,
                  std::optional<std::chrono::milliseconds> track_length = {});

    // Makes the song's file, its tag first.
    void open();
    void take(const char *data, std::size_t size);
    // Bytes that are not audio (a file beside the song), written as they are.
    void take_as_is(const char *data, std::size_t size);
    // The audio begins again from its first byte, the file cut back to the tag.
    void start_over();
    // Closes the file; one without a name is gone.
    void close() { file.reset(); }

    // kept: the name was taken meanwhile by a file of this very song (its tag names its id),
    // which stays as it is.
    // too_short: MPEG audio that falls short of the track's length (a preview, a body broken
    // off early).
    enum class ending { saved, name_taken, kept, no_audio, too_short };

    // Ends the audio and gives the song its name, unless the name was taken meanwhile, the body
    // held nothing but the service's tags or it falls short of the track: a file of our tag
    // alone or of part of the song is no song, and under its name no later run would fetch it
    // again. A song whose name was taken may be committed again under another.
    ending commit(const std::string &file_name);
    // The length of the audio so far, when it is MPEG.
    std::optional<std::chrono::milliseconds> audio_length() const { return length.length(); }

private:
    std::filesystem::path folder;
    std::string tag;
    std::optional<std::chrono::milliseconds> track_length;
    std::optional<song_file> file;
    service_tag_filter audio;
    mpeg_length length;
    std::string passed; // what the filter let through of the last piece, reused
    std::int64_t audio_written = 0;
    bool audio_ended = false;
    void write_passed();
};
