#include "downloading/song_failure.h"

#include <QTest>

class song_failure_test : public QObject {
    Q_OBJECT

private slots:
    void tooltip_lists_the_first_twenty_data()
    {
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("more"); // ends in "…"
        QTest::newRow("none") << 0 << 0 << false;
        QTest::newRow("one") << 1 << 1 << false;
        QTest::newRow("twenty") << 20 << 20 << false;
        QTest::newRow("twenty-one") << 21 << 21 << true;
        QTest::newRow("a thousand") << 1000 << 21 << true;
    }

    void tooltip_lists_the_first_twenty()
    {
        QFETCH(int, failed);
        QFETCH(int, lines);
        QFETCH(bool, more);

        std::vector<song_failure> failures;
        for (int i = 1; i <= failed; ++i)
            failures.push_back(
                {QStringLiteral("歌%1.mp3").arg(i), QStringLiteral("原因%1").arg(i)});
        const QString tip = failure_tip(failures);

        const QStringList shown = tip.isEmpty() ? QStringList() : tip.split(u'\n');
        QCOMPARE(shown.size(), lines);
        if (failed > 0)
            QCOMPARE(shown.first(), u"歌1.mp3：原因1"_qs);
        if (failed >= 20)
            QCOMPARE(shown[19], u"歌20.mp3：原因20"_qs);
        QCOMPARE(!shown.isEmpty() && shown.last() == u"…"_qs, more);
    }
};

QTEST_APPLESS_MAIN(song_failure_test)
#include "song_failure_test.moc"
