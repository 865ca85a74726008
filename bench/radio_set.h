#pragma once

#include <QString>

#include <cstdint>
#include <string>

// A free radio of programs of one size, all in one page of the service's programs, oldest first:
// the ids of its programs and of their main tracks, whose audio the resolver serves, the music
// service's page and where a run saves them. Its programs come in groups of group_programs
// sharing a cover on the image host, as a show's seasons do.
struct radio_set {
    static constexpr int group_programs = 10;
    // Forty minutes, a show's usual length.
    static constexpr std::int64_t duration_ms = std::int64_t{40} * 60'000;

    QString radio;
    std::uint64_t first_track = 1; // the main tracks' ids, the others following it
    int programs = 0;
    qint64 program_bytes = 0;

    std::uint64_t track(int index) const { return first_track + static_cast<std::uint64_t>(index); }
    // The program's own id, which is not its audio's.
    std::uint64_t program_id(int index) const { return track(index) + 500'000'000; }
    int serial(int index) const { return index + 1; }
    int group(int index) const { return index / group_programs; }
    int groups() const { return (programs + group_programs - 1) / group_programs; }
    bool starts_group(int index) const { return index % group_programs == 0; }
    QString dj() const { return QStringLiteral("主播 ") + radio; }
    QString name() const { return QStringLiteral("电台 ") + radio; }
    // "001 - 第1期.mp3", as a run names the program.
    QString file_name(int index) const;
    // What the program's page says of it, the tag's comment.
    std::string description(int index) const;
    // The group's coverUrl on the image host, "/cover/radio-301/1.jpg" after its origin.
    std::string cover_path(int group) const;
    // /api/dj/program/byradio's one page of every program, oldest first.
    std::string page_reply(const std::string &image_origin) const;
    // The link a user pastes.
    QString link() const { return QStringLiteral("https://music.163.com/#/djradio?id=") + radio; }
    // The folder a run started in root saves the programs in, and its list.
    QString folder_in(const QString &root) const;
    QString list_file() const { return name() + QStringLiteral(".m3u8"); }
};
