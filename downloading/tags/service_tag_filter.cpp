#include "downloading/tags/service_tag_filter.h"

#include <algorithm>

namespace {

// The size of the ID3v2 tag whose header this is, header and footer included; 0 when it is no
// such header. The version and size bytes are checked as well as "ID3": audio after a tag
// could begin with those three letters, a true header never has 0xff or a size byte above 0x7f.
std::uint64_t id3v2_size(const std::string &header)
{
    const auto byte = [&header](std::size_t at) { return static_cast<unsigned char>(header[at]); };
    if (header.compare(0, 3, "ID3") != 0 || byte(3) == 0xff || byte(4) == 0xff)
        return 0;
    std::uint64_t size = 0;
    for (std::size_t at = 6; at < 10; ++at) {
        if (byte(at) > 0x7f)
            return 0;
        size = (size << 7) | byte(at);
    }
    // Only v2.4 has a footer; in v2.3 the flag's bit is unused.
    const bool footer = byte(3) == 4 && (byte(5) & 0x10);
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

void service_tag_filter::take(const char *data, std::size_t size, std::string &out)
{
    while (size > 0) {
        if (at == stage::header) {
            const std::size_t taken = std::min(size, header_size - header.size());
            header.append(data, taken);
            data += taken;
            size -= taken;
            if (header.size() == header_size)
                read_header(out);
        } else if (at == stage::skipping) {
            const auto skipped = static_cast<std::size_t>(std::min<std::uint64_t>(size, to_skip));
            to_skip -= skipped;
            data += skipped;
            size -= skipped;
            if (to_skip == 0)
                at = stage::passing;
        } else {
            pass(data, size, out);
            return;
        }
    }
}

void service_tag_filter::finish(std::string &out)
{
    // Audio of fewer bytes than a header is no tag.
    if (at == stage::header) {
        pass(header.data(), header.size(), out);
        header.clear();
    }
    if (held.size() != id3v1_size || held.compare(0, 3, "TAG") != 0)
        out += held;
    held.clear();
    at = stage::passing;
}

void service_tag_filter::read_header(std::string &out)
{
    const std::uint64_t tag_size = id3v2_size(header);
    if (tag_size == 0) {
        at = stage::passing;
        pass(header.data(), header.size(), out);
    } else {
        to_skip = tag_size - header_size;
        at = to_skip == 0 ? stage::passing : stage::skipping;
    }
    header.clear();
}

void service_tag_filter::pass(const char *data, std::size_t size, std::string &out)
{
    // Of the held bytes and these, all but the last id3v1_size are known to be audio.
    const std::size_t total = held.size() + size;
    if (total <= id3v1_size) {
        held.append(data, size);
        return;
    }
    const std::size_t release = total - id3v1_size;
    const std::size_t from_held = std::min(release, held.size());
    out.append(held, 0, from_held);
    held.erase(0, from_held);
    const std::size_t from_data = release - from_held;
    out.append(data, from_data);
    held.append(data + from_data, size - from_data);
}
