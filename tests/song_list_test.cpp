#include "downloading/song_list.h"

#include <QTest>

#include <string>
#include <vector>

class song_list_test : public QObject {
    Q_OBJECT

private slots:
    // Two songs of one name are two entries; the same id twice is one song, kept where it came
    // first.
    void one_entry_per_id_in_insertion_order()
    {
        song_list_map list;
        QVERIFY(list.store("晴天", "1"));
        QVERIFY(list.store("Intro", "2"));
        QVERIFY(list.store("晴天", "3"));
        QVERIFY(!list.store("other name", "1"));

        const std::vector<song_list_map::entry> seen(list.begin(), list.end());
        const std::vector<song_list_map::entry> expected{
            {"晴天", "1"}, {"Intro", "2"}, {"晴天", "3"}};
        QVERIFY(seen == expected);
        QVERIFY(list.contains("3"));
        QVERIFY(!list.contains("4"));
    }

    void clear_forgets_ids()
    {
        song_list_map list;
        list.store("a", "1");
        list.clear();
        QVERIFY(list.empty());
        QVERIFY(list.store("b", "2"));
        QVERIFY(list.store("a", "1"));
        QCOMPARE(list.begin()->first, std::string("b"));
        QCOMPARE(list.size(), std::size_t{2});
    }
};

QTEST_APPLESS_MAIN(song_list_test)
#include "song_list_test.moc"
