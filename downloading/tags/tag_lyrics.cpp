/*
 * Parses the given bytes in memory with TagLib and returns the text of the first USLT frame.
 */
#include "downloading/tags/tag_lyrics.h"

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/unsynchronizedlyricsframe.h>

std::optional<std::string> read_tag_lyrics(const std::string &start)
{
    TagLib::ByteVectorStream bytes(
        TagLib::ByteVector(start.data(), static_cast<unsigned int>(start.size())));
    // The file reads through the stream, which is declared first so that it outlives it; false
    // skips reading the audio properties.
    TagLib::MPEG::File file(&bytes, TagLib::ID3v2::FrameFactory::instance(), false);
    const TagLib::ID3v2::Tag *tag = file.isValid() ? file.ID3v2Tag() : nullptr;
    if (!tag)
        return std::nullopt;
    const TagLib::ID3v2::FrameList &frames = tag->frameList("USLT");
    if (frames.isEmpty())
        return std::nullopt;
    const auto *lyrics =
        dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frames.front());
    if (!lyrics)
        return std::nullopt;
    // True asks for UTF-8; a frame with empty text gives an empty string, not none.
    return lyrics->text().to8Bit(true);
}
