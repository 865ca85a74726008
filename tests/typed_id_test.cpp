#include "downloading/service/typed_id.h"

#include <QTest>

Q_DECLARE_METATYPE(id_kind)

class typed_id_test : public QObject {
    Q_OBJECT

private slots:
    void entry_texts_data()
    {
        QTest::addColumn<id_kind>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<id_kind>("kind");
        QTest::addColumn<QString>("id");

        const auto playlist = id_kind::playlist;
        const auto song = id_kind::song;
        auto row = [](const char *name, id_kind entry, const QString &text, id_kind kind,
                      const QString &id) {
            QTest::newRow(name) << entry << text << true << kind << id;
        };
        auto refused = [](const char *name, id_kind entry, const QString &text) {
            QTest::newRow(name) << entry << text << false << entry << QString();
        };

        row("playlist id", playlist, u"12345"_qs, playlist, u"12345"_qs);
        row("song id", song, u"186016"_qs, song, u"186016"_qs);
        row("spaces and tab trimmed", playlist, u"  12345 \t"_qs, playlist, u"12345"_qs);
        row("ideographic space trimmed", song, u"\u3000186016\u3000"_qs, song, u"186016"_qs);
        row("19 digits", playlist, u"1234567890123456789"_qs, playlist, u"1234567890123456789"_qs);
        row("leading zero kept", song, u"007"_qs, song, u"007"_qs);
        refused("empty", playlist, QString());
        refused("only spaces", song, u" \u3000 "_qs);
        refused("list", playlist, u"1,2"_qs);
        refused("inner space", playlist, u"12 34"_qs);
        refused("letters", song, u"abc"_qs);
        refused("negative", playlist, u"-5"_qs);
        refused("exponent", song, u"1e5"_qs);
        refused("20 digits", playlist, u"12345678901234567890"_qs);
        refused("full-width digits", song, u"１２３"_qs);
        refused("userid alone", playlist, u"userid=9"_qs);

        row("web player playlist", playlist, u"https://music.163.com/#/playlist?id=111&userid=9"_qs,
            playlist, u"111"_qs);
        row("playlist path", playlist, u"https://music.163.com/playlist?id=111"_qs, playlist,
            u"111"_qs);
        row("own playlist in the web player", song,
            u"https://music.163.com/#/my/m/music/playlist?id=111"_qs, playlist, u"111"_qs);
        row("no scheme, song", song, u"music.163.com/#/song?id=186016"_qs, song, u"186016"_qs);
        row("plain http", playlist, u"http://music.163.com/song?id=186016"_qs, song, u"186016"_qs);
        row("mobile playlist", playlist, u"https://y.music.163.com/m/playlist?id=111&userid=9"_qs,
            playlist, u"111"_qs);
        row("song id in the path", song, u"https://m.music.163.com/m/song/186016"_qs, song,
            u"186016"_qs);
        row("playlist id in the path", song, u"https://music.163.com/playlist/111/"_qs, playlist,
            u"111"_qs);
        row("userid before id", playlist, u"https://music.163.com/playlist?userid=9&id=111"_qs,
            playlist, u"111"_qs);
        row("song link in the playlist entry", playlist,
            u"https://music.163.com/song?id=186016&userid=9"_qs, song, u"186016"_qs);
        row("playlist link in the song entry", song, u"https://music.163.com/#/playlist?id=111"_qs,
            playlist, u"111"_qs);
        row("share text", song,
            u"分享xx创建的歌单「我的歌单」: https://y.music.163.com/m/playlist?id=111&userid=9 "
            u"(来自@网易云音乐)"_qs,
            playlist, u"111"_qs);
        row("share text, no spaces around", playlist,
            u"分享单曲「晴天」https://y.music.163.com/m/song?id=186016&userid=9。"_qs, song,
            u"186016"_qs);
        row("link ending a sentence", playlist, u"听听 https://music.163.com/song?id=186016."_qs,
            song, u"186016"_qs);
        row("link after another address", playlist,
            u"https://example.com/x https://music.163.com/song?id=5"_qs, song, u"5"_qs);
        row("host in capitals", playlist, u"HTTPS://MUSIC.163.COM/#/playlist?id=111"_qs, playlist,
            u"111"_qs);

        refused("only userid", playlist, u"https://music.163.com/playlist?userid=9"_qs);
        refused("another host", playlist, u"https://music.evil.com/playlist?id=1"_qs);
        refused("longer host", playlist, u"https://music.163.com.evil.com/playlist?id=1"_qs);
        refused("host ending in the service's", song, u"https://evilmusic.163.com/song?id=1"_qs);
        refused("user name like the host", song, u"https://music.163.com@evil.com/song?id=1"_qs);
        refused("host in another link's path", song,
                u"https://evil.com/music.163.com/song?id=1"_qs);
        refused("other scheme", playlist, u"ftp://music.163.com/playlist?id=1"_qs);
        refused("album link", playlist, u"https://music.163.com/#/album?id=111"_qs);
        refused("user page", playlist, u"https://music.163.com/#/user/home?id=9"_qs);
        refused("no id", song, u"https://music.163.com/#/song"_qs);
        refused("id not digits", song, u"https://music.163.com/song?id=1e5"_qs);
        refused("full-width id", song, u"https://music.163.com/song?id=１２３"_qs);
        refused("20-digit id", song, u"https://music.163.com/song?id=12345678901234567890"_qs);
    }

    void entry_texts()
    {
        QFETCH(id_kind, entry);
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(id_kind, kind);
        QFETCH(QString, id);

        const std::optional<typed_id> found = read_typed_id(text, entry);
        QCOMPARE(found.has_value(), read);
        if (read) {
            QCOMPARE(found->kind, kind);
            QCOMPARE(found->id, id);
        }
    }
};

QTEST_APPLESS_MAIN(typed_id_test)
#include "typed_id_test.moc"
