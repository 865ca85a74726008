#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The audio as the service serves it, less the service's own tags, as it arrives in pieces of
// any size: a leading ID3v2 tag (footer included) and a trailing ID3v1 tag go, every other byte
// passes as served. The last 128 bytes are held back until finish(), since only the end tells
// whether they are an ID3v1 tag.
class service_tag_filter {
public:
    // Appends to `out` what of the audio so far is known to pass.
    void take(const char *data, std::size_t size, std::string &out);
    // The end of the audio: appends what was held back, unless it is an ID3v1 tag.
    void finish(std::string &out);

private:
    static constexpr std::size_t header_size = 10;
    static constexpr std::size_t id3v1_size = 128;

    enum class stage { header, skipping, passing };

    void read_header(std::string &out);
    void pass(const char *data, std::size_t size, std::string &out);

    stage at = stage::header;
    std::string header;        // the first bytes, until they tell whether a tag begins there
    std::uint64_t to_skip = 0; // bytes of the leading tag still to come
    std::string held;          // at most the last id3v1_size bytes passed
};
