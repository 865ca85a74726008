#include "downloading/song_list.h"

#include <QTest>

class song_list_test : public QObject {
    Q_OBJECT

private slots:
    void keeps_insertion_order_and_replaces_in_place()
    {
        song_list_map list;
        list.store(u"b"_qs, u"1"_qs);
        list.store(u"a"_qs, u"2"_qs);
        list.store(u"c"_qs, u"3"_qs);
        list.store(u"b"_qs, u"4"_qs);

        QCOMPARE(list.size(), std::size_t{3});
        std::vector<song_list_map::entry> seen(list.begin(), list.end());
        const std::vector<song_list_map::entry> expected{
            {u"b"_qs, u"4"_qs}, {u"a"_qs, u"2"_qs}, {u"c"_qs, u"3"_qs}};
        QCOMPARE(seen, expected);
        QCOMPARE(list.value(u"b"_qs), u"4"_qs);
        QVERIFY(list.value(u"missing"_qs).isNull());
    }

    void clear_forgets_names()
    {
        song_list_map list;
        list.store(u"a"_qs, u"1"_qs);
        list.clear();
        QVERIFY(list.empty());
        list.store(u"b"_qs, u"2"_qs);
        list.store(u"a"_qs, u"3"_qs);
        QCOMPARE(list.begin()->first, u"b"_qs);
        QCOMPARE(list.size(), std::size_t{2});
    }
};

QTEST_APPLESS_MAIN(song_list_test)
#include "song_list_test.moc"
