#include "downloading/disk/path_safe_name.h"

#include <QFile>
#include <QTest>
#include <QTextBoundaryFinder>

namespace {

// What every result must be, whatever the input: one component Windows and Linux both accept.
void check_component(const QString &component)
{
    QVERIFY(!component.isEmpty());
    QVERIFY(component != u"." && component != u"..");
    QVERIFY2(component.toUtf8().size() <= 255, qPrintable(component));
    QVERIFY(component.size() <= 255);
    QVERIFY(!component.endsWith(u'.') && !component.endsWith(u' '));
    for (qsizetype i = 0; i < component.size(); ++i) {
        const QChar c = component[i];
        QVERIFY2(!QStringLiteral("/\\<>:\"|?*").contains(c), qPrintable(component));
        QVERIFY(c.unicode() >= 0x20 && c.unicode() != 0x7f);
        if (c.isHighSurrogate()) {
            QVERIFY(i + 1 < component.size() && component[i + 1].isLowSurrogate());
            ++i;
        } else {
            QVERIFY(!c.isLowSurrogate());
        }
    }
    const QString base = component.section(u'.', 0, 0).trimmed().toUpper();
    for (const char *reserved : {"CON", "PRN", "AUX", "NUL", "COM1", "LPT1", "COM0", "LPT9"})
        QVERIFY2(base != QLatin1String(reserved), qPrintable(component));
}

QString repeated(const QString &unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

} // namespace

class path_safe_name_test : public QObject {
    Q_OBJECT

    // Every result of the cases below, for a program under Wine to create on a Windows file
    // system: UTF-16LE, so that an unpaired surrogate reaches it as it is, one name a line.
    QStringList windows_names;

    QString for_windows(const QString &name)
    {
        windows_names << name;
        return name;
    }

private slots:
    void cleanupTestCase()
    {
        QFile file(QStringLiteral(MELVORAN_WINDOWS_NAMES));
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
                 qPrintable(file.errorString()));
        QByteArray text;
        for (const QChar unit : u"\ufeff"_qs + windows_names.join(u"\r\n"_qs) + u"\r\n"_qs)
            text.append(static_cast<char>(unit.unicode() & 0xff))
                .append(static_cast<char>(unit.unicode() >> 8));
        QCOMPARE(file.write(text), text.size());
    }

    void folder_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese kept") << u"周杰伦"_qs << u"周杰伦"_qs;
        QTest::newRow("empty") << QString() << u"_"_qs;
        QTest::newRow("dot") << u"."_qs << u"_"_qs;
        QTest::newRow("dot dot") << u".."_qs << u"__"_qs;
        QTest::newRow("traversal") << u"../../etc"_qs << u".._.._etc"_qs;
        QTest::newRow("absolute") << u"/etc/passwd"_qs << u"_etc_passwd"_qs;
        QTest::newRow("backslash") << u"..\\windows"_qs << u".._windows"_qs;
        QTest::newRow("windows refused") << u"a<b>c:d\"e|f?g*h"_qs << u"a_b_c_d_e_f_g_h"_qs;
        QTest::newRow("controls") << u"a\tb\nc\u0001d\u007f"_qs << u"a_b_c_d_"_qs;
        QTest::newRow("trailing dot and space") << u"name. ."_qs << u"name___"_qs;
        QTest::newRow("inner dots kept") << u"a.b c"_qs << u"a.b c"_qs;
        QTest::newRow("reserved") << u"CON"_qs << u"_CON"_qs;
        QTest::newRow("reserved any case") << u"nUl"_qs << u"_nUl"_qs;
        QTest::newRow("reserved with extension") << u"nul.txt"_qs << u"_nul.txt"_qs;
        QTest::newRow("reserved space before dot") << u"aux .txt"_qs << u"_aux .txt"_qs;
        QTest::newRow("reserved port") << u"com7"_qs << u"_com7"_qs;
        QTest::newRow("reserved printer") << u"LPT0.tar.gz"_qs << u"_LPT0.tar.gz"_qs;
        QTest::newRow("superscript port") << u"COM\u00b9"_qs << u"_COM\u00b9"_qs;
        QTest::newRow("not reserved longer") << u"CONSOLE"_qs << u"CONSOLE"_qs;
        QTest::newRow("not reserved two digits") << u"COM10"_qs << u"COM10"_qs;
        QTest::newRow("carriage return, unit separator") << u"a\rb\u001f"_qs << u"a_b_"_qs;
        QTest::newRow("only spaces") << u"   "_qs << u"___"_qs;
        QTest::newRow("only dots") << u"..."_qs << u"___"_qs;
        QTest::newRow("stream of a file") << u"x::$DATA"_qs << u"x__$DATA"_qs;
        QTest::newRow("console input") << u"CONIN$"_qs << u"_CONIN$"_qs;
        QTest::newRow("console output with extension") << u"conout$.log"_qs << u"_conout$.log"_qs;
        QTest::newRow("reserved with trailing dot") << u"con."_qs << u"con_"_qs;
        QTest::newRow("reserved with trailing space") << u"PRN "_qs << u"PRN_"_qs;
        QTest::newRow("unpaired surrogate") << u"a"_qs + QChar(0xd800) + u"b"_qs << u"a_b"_qs;
        QTest::newRow("unpaired low surrogate") << u"a"_qs + QChar(0xdc00) + u"b"_qs << u"a_b"_qs;
        QTest::newRow("surrogates reversed") << QString(QChar(0xdc00)) + QChar(0xd800) << u"__"_qs;
        QTest::newRow("high surrogate at the end") << u"ab"_qs + QChar(0xd800) << u"ab_"_qs;
        QTest::newRow("emoji kept") << u"🎵歌"_qs << u"🎵歌"_qs;
    }

    void folder_names()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString safe = for_windows(path_safe_name(name));
        QCOMPARE(safe, expected);
        check_component(safe);
        QCOMPARE(path_safe_name(safe), safe);
    }

    void song_file_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("copy"); // 2 for the second song of that name
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty, never hidden") << QString() << 1 << u"_.mp3"_qs;
        QTest::newRow("chinese") << u"晴天"_qs << 1 << u"晴天.mp3"_qs;
        QTest::newRow("slash") << u"AC/DC"_qs << 1 << u"AC_DC.mp3"_qs;
        QTest::newRow("traversal") << u"../x"_qs << 1 << u".._x.mp3"_qs;
        QTest::newRow("dot dot") << u".."_qs << 1 << u"...mp3"_qs;
        QTest::newRow("trailing dot kept inside") << u"song."_qs << 1 << u"song..mp3"_qs;
        QTest::newRow("reserved") << u"nul"_qs << 1 << u"_nul.mp3"_qs;
        QTest::newRow("reserved with extension") << u"Con.x"_qs << 1 << u"_Con.x.mp3"_qs;
        QTest::newRow("reserved, space before the extension") << u"CON "_qs << 1 << u"_CON .mp3"_qs;
        QTest::newRow("superscript printer") << u"LPT\u00b3"_qs << 1 << u"_LPT\u00b3.mp3"_qs;
        QTest::newRow("windows refused")
            << u"a<b>c:d\"e|f?g*h"_qs << 1 << u"a_b_c_d_e_f_g_h.mp3"_qs;
        QTest::newRow("unpaired surrogate") << QString(QChar(0xd800)) << 1 << u"_.mp3"_qs;
        QTest::newRow("leading spaces kept") << u"  x"_qs << 1 << u"  x.mp3"_qs;
        QTest::newRow("emoji") << u"🎵"_qs << 1 << u"🎵.mp3"_qs;
        QTest::newRow("second copy") << u"晴天"_qs << 2 << u"晴天 (2).mp3"_qs;
        QTest::newRow("empty, second copy") << QString() << 2 << u"_ (2).mp3"_qs;
        QTest::newRow("reserved name, numbered") << u"CON"_qs << 3 << u"CON (3).mp3"_qs;
        QTest::newRow("trailing dot, numbered") << u"a."_qs << 10 << u"a. (10).mp3"_qs;
    }

    void song_file_names()
    {
        QFETCH(QString, name);
        QFETCH(int, copy);
        QFETCH(QString, expected);
        const QString safe = for_windows(song_file_name(name, copy));
        QCOMPARE(safe, expected);
        check_component(safe);
    }

    // Long names are cut at a character boundary, keep their beginning and the extension.
    void long_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("folder_length"); // UTF-16 units kept
        QTest::addColumn<int>("song_stem_length");
        QTest::newRow("ascii") << repeated(u"a"_qs, 1000) << 255 << 251;
        QTest::newRow("chinese, 3 bytes each") << repeated(u"歌"_qs, 1000) << 85 << 83;
        QTest::newRow("emoji, 4 bytes and 2 units")
            << u"a"_qs + repeated(u"😀"_qs, 200) << 1 + 2 * 63 << 1 + 2 * 62;
        QTest::newRow("family emoji, one grapheme of 18 bytes")
            << repeated(u"👨\u200d👩\u200d👧"_qs, 50) << 8 * 14 << 8 * 13;
        QTest::newRow("one grapheme longer than the limit")
            << u"e"_qs + repeated(u"\u0301"_qs, 400) << 128 << 126;
    }

    void long_names()
    {
        QFETCH(QString, name);
        QFETCH(int, folder_length);
        QFETCH(int, song_stem_length);

        const QString folder = for_windows(path_safe_name(name));
        check_component(folder);
        QCOMPARE(folder.size(), folder_length);
        QVERIFY(name.startsWith(folder));
        QCOMPARE(path_safe_name(folder), folder);

        const QString song = for_windows(song_file_name(name));
        check_component(song);
        QVERIFY(song.endsWith(u".mp3"));
        QCOMPARE(song.size() - 4, song_stem_length);
        QVERIFY(name.startsWith(song.chopped(4)));

        // A numbered copy is cut further to make room for its number.
        const QString copy = for_windows(song_file_name(name, 12));
        check_component(copy);
        QVERIFY(copy.endsWith(u" (12).mp3"));
        QVERIFY(name.startsWith(copy.chopped(9)));
    }

    void cut_ends_on_grapheme_boundary()
    {
        const QString name = repeated(u"👨\u200d👩\u200d👧"_qs, 50);
        const QString folder = path_safe_name(name);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
        graphemes.setPosition(folder.size());
        QVERIFY(graphemes.isAtBoundary());
    }

    void reserved_name_at_the_limit()
    {
        const QString name = u"CON."_qs + repeated(u"a"_qs, 251);
        const QString folder = for_windows(path_safe_name(name));
        check_component(folder);
        QVERIFY(folder.startsWith(u"_CON.aaa"));
        QCOMPARE(folder.size(), 255);
        QCOMPARE(path_safe_name(folder), folder);
    }
};

QTEST_APPLESS_MAIN(path_safe_name_test)
#include "path_safe_name_test.moc"
