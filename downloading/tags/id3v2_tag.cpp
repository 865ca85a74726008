#include "downloading/tags/id3v2_tag.h"

#include "downloading/text/one_line.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <memory>
#include <optional>

namespace {

TagLib::String unicode(const std::string &text)
{
    return {text, TagLib::String::UTF8};
}

void add_text(TagLib::ID3v2::Tag &tag, const char *id, const std::optional<std::string> &text)
{
    const std::string clean = text ? one_line_text(*text) : std::string();
    if (clean.empty())
        return;
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(TagLib::ByteVector(id),
                                                                          TagLib::String::UTF16);
    frame->setText(unicode(clean));
    tag.addFrame(frame.release());
}

std::optional<std::string> number_text(const std::optional<int> &number)
{
    return number ? std::optional<std::string>(std::to_string(*number)) : std::nullopt;
}

} // namespace

std::string render_id3v2_3(const song_tags &tags)
{
    TagLib::ID3v2::Tag tag;
    add_text(tag, "TIT2", tags.title);
    // v2.3 has no list of values in one frame: "/" separates the performers.
    add_text(tag, "TPE1", artists_text(tags.artists));
    add_text(tag, "TPE2", tags.album_artist);
    add_text(tag, "TALB", tags.album);
    add_text(tag, "TRCK", number_text(tags.track_number));
    add_text(tag, "TPOS", tags.disc);
    add_text(tag, "TYER", number_text(tags.year));
    add_text(tag, "TCON", tags.genre);
    if (tags.page) {
        // Before the cover, so that a later run finds it in the tag's first bytes.
        auto page = std::make_unique<TagLib::ID3v2::UrlLinkFrame>(TagLib::ByteVector("WOAS"));
        page->setUrl(unicode(*tags.page));
        tag.addFrame(page.release());
    }
    if (tags.lyrics) {
        // After the page, so that the page stays within a later run's reach however long the
        // lyrics; before the cover, so that the run sees them. "XXX": the service names no
        // language.
        auto lyrics =
            std::make_unique<TagLib::ID3v2::UnsynchronizedLyricsFrame>(TagLib::String::UTF16);
        lyrics->setLanguage(TagLib::ByteVector("XXX"));
        lyrics->setText(unicode(*tags.lyrics));
        tag.addFrame(lyrics.release());
    }
    if (tags.comment && !tags.comment->empty()) {
        // Lines kept: a program's description is its show notes.
        auto comment = std::make_unique<TagLib::ID3v2::CommentsFrame>(TagLib::String::UTF16);
        comment->setLanguage(TagLib::ByteVector("XXX"));
        comment->setText(unicode(*tags.comment));
        tag.addFrame(comment.release());
    }
    if (!tags.cover.empty()) {
        auto picture = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
        // The description is empty, so Latin-1 costs nothing and every reader takes it.
        picture->setTextEncoding(TagLib::String::Latin1);
        picture->setMimeType(unicode(tags.cover_mime));
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setPicture(
            TagLib::ByteVector(tags.cover.data(), static_cast<unsigned int>(tags.cover.size())));
        tag.addFrame(picture.release());
    }
    if (tag.frameList().isEmpty())
        return {};
    const TagLib::ByteVector bytes = tag.render(TagLib::ID3v2::v3);
    return {bytes.data(), bytes.size()};
}
