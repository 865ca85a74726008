#pragma once

#include "downloading/disk/song_file.h"
#include "downloading/net/http_client.h"

#include <filesystem>
#include <optional>
#include <string>

// Whether an answer to an audio request is a song, from its head alone: what a resolver sends
// for a song it cannot serve must never be saved, since an existing file is never replaced.
bool is_song(const reply_head &head);

// The body of one audio request on its way into the song's folder. Nothing is written unless
// the head says it is a song; an empty body leaves nothing either.
class song_download : public reply_sink {
public:
    explicit song_download(std::filesystem::path folder);

    void begin(const reply_head &head) override;
    void take(const char *data, std::size_t size) override;

    // Whether a song's body arrived.
    bool received() const { return file.has_value(); }
    // Gives the song its name; false when the name was taken meanwhile.
    bool commit(const std::string &file_name) { return file->commit(file_name); }

private:
    std::filesystem::path folder;
    bool wanted = false;
    std::optional<song_file> file;
};
