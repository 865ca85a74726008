#include "downloading/song_list.h"

#include <QTest>

class song_list_test : public QObject {
    Q_OBJECT

private slots:
    // Two songs of one name are two entries; the same id twice is one song, kept where it came
    // first.
    void one_entry_per_id_in_insertion_order()
    {
        song_list_map list;
        QVERIFY(list.store(u"晴天"_qs, u"1"_qs));
        QVERIFY(list.store(u"Intro"_qs, u"2"_qs));
        QVERIFY(list.store(u"晴天"_qs, u"3"_qs));
        QVERIFY(!list.store(u"other name"_qs, u"1"_qs));

        std::vector<song_list_map::entry> seen(list.begin(), list.end());
        const std::vector<song_list_map::entry> expected{
            {u"晴天"_qs, u"1"_qs}, {u"Intro"_qs, u"2"_qs}, {u"晴天"_qs, u"3"_qs}};
        QCOMPARE(seen, expected);
        QVERIFY(list.contains(u"3"_qs));
        QVERIFY(!list.contains(u"4"_qs));
    }

    void clear_forgets_ids()
    {
        song_list_map list;
        list.store(u"a"_qs, u"1"_qs);
        list.clear();
        QVERIFY(list.empty());
        QVERIFY(list.store(u"b"_qs, u"2"_qs));
        QVERIFY(list.store(u"a"_qs, u"1"_qs));
        QCOMPARE(list.begin()->first, u"b"_qs);
        QCOMPARE(list.size(), std::size_t{2});
    }
};

QTEST_APPLESS_MAIN(song_list_test)
#include "song_list_test.moc"
