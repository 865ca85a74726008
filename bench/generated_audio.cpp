#include "generated_audio.h"

#include <QFile>

#include <algorithm>
#include <random>

namespace {

constexpr qint64 id3v2_header_size = 10;

// The bytes of the ID3v2 tag the file begins with, header included; 0 without one.
qint64 leading_tag_size(QFile &file)
{
    const QByteArray header = file.read(id3v2_header_size);
    if (header.size() < id3v2_header_size || !header.startsWith("ID3"))
        return 0;
    // Four bytes of seven bits each, the header not counted.
    qint64 size = 0;
    for (qint64 at = 6; at < id3v2_header_size; ++at)
        size = size << 7 | (static_cast<unsigned char>(header[at]) & 0x7f);
    return id3v2_header_size + size;
}

} // namespace

generated_audio::generated_audio()
    : block(block_size, '\0')
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    for (char &c : block)
        c = static_cast<char>(byte(random));
    // Songs start anywhere in the block and wrap around its end. Setting the high bit of a
    // marker's first letter breaks that marker and makes no other, all their letters being ASCII.
    for (std::size_t at = 0; at < block.size(); ++at) {
        for (const std::string_view marker : {"ID3", "TAG"}) {
            bool found = true;
            for (std::size_t k = 0; k < marker.size() && found; ++k)
                found = block[(at + k) % block.size()] == marker[k];
            if (found)
                block[at] = static_cast<char>(static_cast<unsigned char>(block[at]) ^ 0x80U);
        }
    }
}

std::string_view generated_audio::piece(std::uint64_t song, std::uint64_t offset,
                                        std::uint64_t length) const
{
    const std::size_t start = (offset + song * shift) % block.size();
    return std::string_view(block).substr(
        start, std::min<std::uint64_t>({length, block.size() - start, max_piece}));
}

bool generated_audio::holds(const QString &path, std::uint64_t song, qint64 size) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 audio_start = leading_tag_size(file);
    if (file.size() - audio_start != size || !file.seek(audio_start))
        return false;
    const auto total = static_cast<std::uint64_t>(size);
    for (std::uint64_t offset = 0; offset < total;) {
        const std::string_view expected = piece(song, offset, total - offset);
        const QByteArray got = file.read(static_cast<qint64>(expected.size()));
        if (std::string_view(got.constData(), static_cast<std::size_t>(got.size())) != expected)
            return false;
        offset += expected.size();
    }
    return true;
}
