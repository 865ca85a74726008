#pragma once

#include "disk.h"

#include <QString>
#include <QStringList>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// A saved song's tag as players find it: read by TagLib, and walked frame by frame.

using frame_texts = std::map<std::string, std::string>;
// As "id=text" lines, which a failed comparison shows.
inline QStringList listed(const frame_texts &frames)
{
    QStringList lines;
    for (const auto &[id, text] : frames)
        lines << QString::fromStdString(id) + u'=' + QString::fromStdString(text);
    return lines;
}

// The ids of the frames in a song file's v2.3 tag, in order, walked byte by byte: TagLib reads
// v2.3 frames as v2.4 ones (TYER as TDRC), which would hide what the file holds.
inline std::vector<std::string> frame_ids(const QString &path)
{
    const QByteArray bytes = read_file(path);
    std::vector<std::string> ids;
    if (!bytes.startsWith("ID3\x03"))
        return ids;
    const auto byte = [&bytes](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    qsizetype end = 10;
    for (int at = 6; at < 10; ++at)
        end = ((end - 10) << 7 | byte(at)) + 10;
    for (qsizetype at = 10; at + 10 <= end && bytes[at] != '\0';) {
        ids.push_back(bytes.mid(at, 4).toStdString());
        at += 10 + ((qsizetype{byte(at + 4)} << 24) | (byte(at + 5) << 16) | (byte(at + 6) << 8) |
                    byte(at + 7));
    }
    return ids;
}

using frames = std::vector<std::string>;

// What TagLib reads of a song file's ID3v2 tag. Text frames also say whether they are UTF-16.
struct read_tag {
    int version = 0;
    frame_texts texts;
    bool all_utf16 = true;
    std::string cover;
    std::string cover_mime;
    bool front_cover = false;
    std::string page;                   // WOAS
    std::optional<std::string> comment; // COMM
    // USLT: its text, its language and whether it is UTF-16; none without the frame.
    std::optional<std::string> lyrics;
    std::string lyrics_language;
    bool lyrics_utf16 = false;
};

inline read_tag tag_of(const QString &path)
{
    read_tag seen;
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    TagLib::ID3v2::Tag *tag = file.isValid() ? file.ID3v2Tag() : nullptr;
    if (!tag)
        return seen;
    seen.version = static_cast<int>(tag->header()->majorVersion());
    for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
        const std::string id(frame->frameID().data(), frame->frameID().size());
        if (auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame)) {
            seen.texts[id] = text->toString().to8Bit(true);
            seen.all_utf16 = seen.all_utf16 && text->textEncoding() == TagLib::String::UTF16;
        } else if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame)) {
            seen.cover.assign(picture->picture().data(), picture->picture().size());
            seen.cover_mime = picture->mimeType().to8Bit(true);
            seen.front_cover = picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover;
        } else if (auto *lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(frame)) {
            seen.lyrics = lyrics->text().to8Bit(true);
            seen.lyrics_language =
                lyrics->language().data()
                    ? std::string(lyrics->language().data(), lyrics->language().size())
                    : std::string();
            seen.lyrics_utf16 = lyrics->textEncoding() == TagLib::String::UTF16;
        } else if (auto *comment = dynamic_cast<TagLib::ID3v2::CommentsFrame *>(frame)) {
            seen.comment = comment->text().to8Bit(true);
        } else if (auto *url = dynamic_cast<TagLib::ID3v2::UrlLinkFrame *>(frame)) {
            if (id == "WOAS")
                seen.page = url->url().to8Bit();
        }
    }
    return seen;
}
