/*
 * Derives a benchmark radio's page, cover paths, file names and folder from its few fields,
 * storing none of them. The index methods of the struct feed both the served page and the saved
 * names, so the two agree on each program's serial.
 */
#include "radio_set.h"

#include <QDir>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

QString radio_set::file_name(int index) const
{
    // The serial goes in twice, first padded with zeros to three digits, then plain. The padding
    // never cuts a longer one: index 999 gives "1000 - 第1000期.mp3".
    return QStringLiteral("%1 - 第%2期.mp3")
        .arg(serial(index), 3, 10, QChar(u'0'))
        .arg(serial(index));
}

std::string radio_set::description(int index) const
{
    const QString number = QString::number(serial(index));
    // One call fills both places, and the number lands at each %1. Chained calls would search the
    // radio's text for places too.
    return QStringLiteral("第%1期节目：本期聊聊电台 %2 的第 %1 个话题。")
        .arg(number, radio)
        .toStdString();
}

std::string radio_set::cover_path(int group) const
{
    return "/cover/radio-" + radio.toStdString() + '/' + std::to_string(group + 1) + ".jpg";
}

std::string radio_set::page_reply(const std::string &image_origin) const
{
    const boost::json::object radio_fields{
        {"id", radio.toLongLong()},
        {"name", name().toStdString()},
        {"picUrl", image_origin + cover_path(0)},
        {"radioFeeType", 0},
    };
    const boost::json::object dj_fields{{"nickname", dj().toStdString()}};
    boost::json::array listed;
    // 64 bits wide, so that index * week_ms is as well: in a 32-bit int the product would overflow
    // from index 4 on.
    constexpr std::int64_t week_ms = 7 * 86'400'000LL;
    for (int index = 0; index < programs; ++index) {
        const std::string number = std::to_string(serial(index));
        listed.push_back(boost::json::object{
            {"id", program_id(index)},
            {"name", "第" + number + "期"},
            {"serialNum", serial(index)},
            {"duration", duration_ms},
            {"createTime", 1'500'000'000'000 + index * week_ms},
            {"mainTrackId", track(index)},
            {"mainSong", nullptr},
            {"coverUrl", image_origin + cover_path(group(index))},
            {"description", description(index)},
            {"radio", radio_fields},
            {"dj", dj_fields},
        });
    }
    return boost::json::serialize(boost::json::object{
        {"code", 200},
        {"count", programs},
        {"more", false},
        {"programs", std::move(listed)},
    });
}

QString radio_set::folder_in(const QString &root) const
{
    return QDir(root).filePath(QStringLiteral("网易云音乐/") + dj() + QStringLiteral(" - ") +
                               name());
}
