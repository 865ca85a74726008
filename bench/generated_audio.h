#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

// Song audio made on the fly: byte p of song s is block[(p + s * shift) % block size]. Songs
// differ, a chunk out of place shows, and no song is ever held whole in memory. The block holds
// no "ID3" and no "TAG", so that no song, whatever its size, begins with an ID3v2 tag or ends
// with an ID3v1 tag, which the program would leave out of the file.
class generated_audio {
public:
    generated_audio();

    // The song's bytes from the offset on, as many as lie contiguous in the block (at most
    // max_piece and at most length).
    std::string_view piece(std::uint64_t song, std::uint64_t offset, std::uint64_t length) const;

    // Whether the file holds exactly the song's first size bytes after its leading ID3v2 tag,
    // if it has one: the program's own tag stands before the audio, curl's files have none.
    bool holds(const QString &path, std::uint64_t song, qint64 size) const;

private:
    static constexpr std::size_t block_size = 1024 * 1024 + 1;
    static constexpr std::uint64_t shift = 4099;
    static constexpr std::uint64_t max_piece = std::uint64_t{256} * 1024;
    std::string block;
};
