#include "downloading/disk/song_file_names.h"

#include <QTest>

class song_file_names_test : public QObject {
    Q_OBJECT

private slots:
    void names_in_playlist_order_data()
    {
        QTest::addColumn<bool>("case_blind");
        QTest::addColumn<QStringList>("songs");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("distinct names") << false << QStringList{u"晴天"_qs, u"七里香"_qs}
                                        << QStringList{u"晴天.mp3"_qs, u"七里香.mp3"_qs};
        QTest::newRow("three of one name")
            << false << QStringList{u"Intro"_qs, u"Intro"_qs, u"Intro"_qs}
            << QStringList{u"Intro.mp3"_qs, u"Intro (2).mp3"_qs, u"Intro (3).mp3"_qs};
        QTest::newRow("the same once safe")
            << false << QStringList{u"a:b"_qs, u"a?b"_qs, u"a_b"_qs}
            << QStringList{u"a_b.mp3"_qs, u"a_b (2).mp3"_qs, u"a_b (3).mp3"_qs};
        QTest::newRow("a song named like a copy comes first")
            << false << QStringList{u"晴天 (2)"_qs, u"晴天"_qs, u"晴天"_qs}
            << QStringList{u"晴天 (2).mp3"_qs, u"晴天.mp3"_qs, u"晴天 (3).mp3"_qs};
        QTest::newRow("a song named like a copy comes later")
            << false << QStringList{u"晴天"_qs, u"晴天"_qs, u"晴天 (2)"_qs}
            << QStringList{u"晴天.mp3"_qs, u"晴天 (2).mp3"_qs, u"晴天 (2) (2).mp3"_qs};
        QTest::newRow("empty names") << false << QStringList{QString(), QString()}
                                     << QStringList{u"_.mp3"_qs, u"_ (2).mp3"_qs};
        QTest::newRow("case kept apart") << false << QStringList{u"Intro"_qs, u"INTRO"_qs}
                                         << QStringList{u"Intro.mp3"_qs, u"INTRO.mp3"_qs};
        QTest::newRow("case-blind file system")
            << true << QStringList{u"Intro"_qs, u"INTRO"_qs, u"intro (2)"_qs}
            << QStringList{u"Intro.mp3"_qs, u"INTRO (2).mp3"_qs, u"intro (2) (2).mp3"_qs};
    }

    void names_in_playlist_order()
    {
        QFETCH(bool, case_blind);
        QFETCH(QStringList, songs);
        QFETCH(QStringList, files);

        song_file_names names(case_blind);
        QStringList given;
        for (const QString &song : songs)
            given << names.claim(song);
        QCOMPARE(given, files);

        // A second run of the same songs finds the same files.
        song_file_names again(case_blind);
        QStringList second;
        for (const QString &song : songs)
            second << again.claim(song);
        QCOMPARE(second, files);
    }

    void many_copies_of_one_name()
    {
        song_file_names names(false);
        QString last;
        for (int i = 0; i < 5000; ++i)
            last = names.claim(u"Intro"_qs);
        QCOMPARE(last, u"Intro (5000).mp3"_qs);
    }
};

QTEST_APPLESS_MAIN(song_file_names_test)
#include "song_file_names_test.moc"
