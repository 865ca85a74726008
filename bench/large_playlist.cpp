/*
 * Builds a synthetic music-service reply by joining strings, not by filling a JSON tree, so the
 * size grows with the track count alone and the same count gives the same text every time.
 */
#include "large_playlist.h"

std::string large_playlist(int tracks)
{
    std::string reply = R"({"code":200,"result":{"id":1,"name":"large","trackCount":)" +
                        std::to_string(tracks) +
                        R"(,"creator":{"nickname":"收藏家","userId":1},"tracks":[)";
    for (int i = 0; i < tracks; ++i) {
        // The comma goes before every track but the first, so one track has none and zero tracks
        // leave a valid empty array.
        if (i > 0)
            reply += ',';
        // All seven values go into one arg call, which fills the placeholders in a single pass.
        // Track 25 gets id 1800000025, artist 10025, album 70000002 and number 2, as albums hold
        // twelve tracks.
        reply +=
            QStringLiteral(R"({"name":"第%1%2","id":%3,"position":%1,"alias":[],"duration":%4,)"
                           R"("popularity":95.0,"fee":8,"mvid":0,"no":%7,"disc":"1",)"
                           R"("artists":[{"name":"歌手%5","id":%5,"picUrl":null,"alias":[]}],)"
                           R"("album":{"name":"专辑%6","id":%6,)"
                           R"("picUrl":"https://example.invalid/cover/%6.jpg",)"
                           R"("publishTime":1500000000000},"commentThreadId":"R_SO_4_%3",)"
                           R"("mp3Url":null})")
                .arg(QString::number(i),
                     i % 10 == 0 ? QStringLiteral("首歌/Live") : QStringLiteral("首歌"),
                     QString::number(1'800'000'000LL + i), QString::number(180'000 + i % 120'000),
                     QString::number(10'000 + i % 5'000), QString::number(70'000'000 + i / 12),
                     QString::number(i % 12 + 1))
                .toStdString();
    }
    return reply + "]}}";
}

QString large_playlist_id(int tracks)
{
    return QStringLiteral("large-%1").arg(tracks);
}
