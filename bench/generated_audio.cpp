#include "generated_audio.h"

#include <QFile>

#include <algorithm>
#include <random>

generated_audio::generated_audio()
    : block(block_size, '\0')
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    for (char &c : block)
        c = static_cast<char>(byte(random));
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
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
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
