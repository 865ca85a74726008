#include "downloading/service/playlist_track_ids.h"
#include "downloading/service/reply_reading.h"

#include <QTest>

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The names read, as "id=name" in id order, so a failed comparison shows them.
QStringList sorted_entries(const std::unordered_map<std::string, std::string> &names)
{
    QStringList out;
    for (const auto &[id, name] : names)
        out << QString::fromStdString(id) + u'=' + QString::fromStdString(name);
    out.sort();
    return out;
}

QStringList texts(const std::vector<std::string> &list)
{
    QStringList out;
    for (const std::string &text : list)
        out << QString::fromStdString(text);
    return out;
}

boost::json::value parsed(const QByteArray &reply)
{
    return parse_json_reply(reply.toStdString());
}

QStringList ids_in(const QString &query)
{
    const QString prefix = QStringLiteral("/api/song/detail/?ids=%5B");
    const QString suffix = QStringLiteral("%5D");
    if (!query.startsWith(prefix) || !query.endsWith(suffix))
        return {};
    return query.sliced(prefix.size(), query.size() - prefix.size() - suffix.size()).split(u',');
}

} // namespace

class playlist_track_ids_test : public QObject {
    Q_OBJECT

private slots:
    void track_counts_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("count");
        QTest::newRow("count") << QByteArray(R"({"result":{"trackCount":1205,"tracks":[]}})")
                               << true << qint64{1205};
        QTest::newRow("zero") << QByteArray(R"({"result":{"trackCount":0}})") << true << qint64{0};
        QTest::newRow("missing") << QByteArray(R"({"result":{}})") << false << qint64{0};
        QTest::newRow("no result") << QByteArray(R"({"code":404})") << false << qint64{0};
        QTest::newRow("negative") << QByteArray(R"({"result":{"trackCount":-1}})") << false
                                  << qint64{0};
        QTest::newRow("fraction") << QByteArray(R"({"result":{"trackCount":2.5}})") << false
                                  << qint64{0};
        QTest::newRow("text") << QByteArray(R"({"result":{"trackCount":"12"}})") << false
                              << qint64{0};
        QTest::newRow("beyond exact")
            << QByteArray(R"({"result":{"trackCount":1e300}})") << false << qint64{0};
        QTest::newRow("reply an array") << QByteArray("[5]") << false << qint64{0};
    }

    void track_counts()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, present);
        QFETCH(qint64, count);
        const std::optional<std::int64_t> read = read_track_count(parsed(reply));
        QCOMPARE(read.has_value(), present);
        if (present)
            QCOMPARE(qint64{*read}, count);
    }

    void service_codes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("code");
        QTest::newRow("rate limited")
            << QByteArray(R"({"code":406,"msg":"操作频繁，请稍候再试"})") << true << qint64{406};
        QTest::newRow("taken for a robot")
            << QByteArray(R"({"code":-462})") << true << qint64{-462};
        QTest::newRow("ok with a playlist")
            << QByteArray(R"({"code":200,"playlist":{"trackIds":[]}})") << true << qint64{200};
        QTest::newRow("missing") << QByteArray(R"({"result":{"code":200}})") << false << qint64{0};
        QTest::newRow("text") << QByteArray(R"({"code":"406"})") << false << qint64{0};
        QTest::newRow("fraction") << QByteArray(R"({"code":200.5})") << false << qint64{0};
        QTest::newRow("reply an array") << QByteArray(R"([{"code":406}])") << false << qint64{0};
    }

    void service_codes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, present);
        QFETCH(qint64, code);
        const std::optional<std::int64_t> read = read_service_code(parsed(reply));
        QCOMPARE(read.has_value(), present);
        if (present)
            QCOMPARE(qint64{*read}, code);
    }

    void track_ids_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("max_ids");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("ids");

        auto read =
            [](const char *name, const QByteArray &track_ids, int max_ids, const QStringList &ids) {
                QTest::newRow(name)
                    << QByteArray(R"({"code":200,"playlist":{"trackIds":)" + track_ids + "}}")
                    << max_ids << false << ids;
            };
        auto refused = [](const char *name, const QByteArray &reply, int max_ids = 100'000) {
            QTest::newRow(name) << reply << max_ids << true << QStringList();
        };
        auto track_ids = [](const QByteArray &track_ids) {
            return QByteArray(R"({"playlist":{"trackIds":)" + track_ids + "}}");
        };

        read("playlist order kept",
             R"([{"id":347230,"v":7,"at":1},{"id":186016,"v":3},{"id":1901371647}])", 100'000,
             {u"347230"_qs, u"186016"_qs, u"1901371647"_qs});
        read("empty", "[]", 100'000, {});
        read("largest exact id", R"([{"id":9007199254740991}])", 100'000, {u"9007199254740991"_qs});
        read("exactly max_ids", R"([{"id":1},{"id":2},{"id":3}])", 3, {u"1"_qs, u"2"_qs, u"3"_qs});
        refused("more than max_ids", track_ids(R"([{"id":1},{"id":2},{"id":3},{"id":4}])"), 3);
        refused("no trackIds", R"({"playlist":{"tracks":[]}})");
        refused("no playlist", R"({"code":404,"msg":"not found"})");
        refused("trackIds not an array", track_ids(R"({"id":1})"));
        refused("trackIds null", track_ids("null"));
        refused("element a bare number", track_ids(R"([{"id":1},2])"));
        refused("element without id", track_ids(R"([{"id":1},{"v":2}])"));
        refused("id as text", track_ids(R"([{"id":"186016"}])"));
        refused("id a fraction", track_ids(R"([{"id":1.5}])"));
        refused("id 2^53 + 1", track_ids(R"([{"id":9007199254740993}])"));
        refused("id 2^53 + 1 as a fraction", track_ids(R"([{"id":9007199254740993.0}])"));
        refused("reply an array", "[]");
    }

    void track_ids()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, max_ids);
        QFETCH(bool, refused);
        QFETCH(QStringList, ids);

        const boost::json::value document = parsed(reply);
        const auto max = static_cast<std::size_t>(max_ids);
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(reply_field_error, read_track_ids(document, max));
            return;
        }
        QCOMPARE(texts(read_track_ids(document, max)), ids);
    }

    void song_names_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("names"); // "id=name", sorted

        auto read = [](const char *name, const QByteArray &songs, const QStringList &names) {
            QTest::newRow(name) << QByteArray(R"({"code":200,"songs":)" + songs + "}") << false
                                << names;
        };
        auto refused = [](const char *name, const QByteArray &reply) {
            QTest::newRow(name) << reply << true << QStringList();
        };

        read("out of order, matched by id",
             R"([{"name":"七里香","id":347230},{"name":"晴天","id":186016}])",
             {u"186016=晴天"_qs, u"347230=七里香"_qs});
        read("names cut at the first slash",
             R"([{"name":"晴天/Live/2004","id":1},{"name":"/intro","id":2}])",
             {u"1=晴天"_qs, u"2="_qs});
        read("without a name, left out",
             R"([{"id":1},{"name":null,"id":2},{"name":3,"id":4},)"
             R"({"name":"a","id":5}])",
             {u"5=a"_qs});
        read("without an exact id, left out",
             R"([{"name":"a"},{"name":"b","id":"2"},{"name":"c","id":1.5},)"
             R"({"name":"d","id":9007199254740993},{"name":"e","id":6}])",
             {u"6=e"_qs});
        read("element not an object, left out", R"([7,null,{"name":"a","id":1}])", {u"1=a"_qs});
        // No UTF-8 text holds a lone surrogate: such an escape reads as "_", a pair as its
        // character, an escaped backslash as itself.
        read("escaped surrogates",
             R"([{"name":"\ud83c\udfb5","id":1},{"name":"a\ud800\u0041","id":2},)"
             R"({"name":"\udc00\ud800","id":3},{"name":"\\ud800","id":4},)"
             R"({"name":"b\ud800","id":5}])",
             {u"1=🎵"_qs, u"2=a_A"_qs, u"3=__"_qs, u"4=\\ud800"_qs, u"5=b_"_qs});
        read("empty", "[]", {});
        refused("no songs", R"({"code":400})");
        refused("songs not an array", R"({"songs":{"name":"a","id":1}})");
        refused("reply an array", R"([{"songs":[]}])");
    }

    void song_names()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, refused);
        QFETCH(QStringList, names);

        const boost::json::value document = parsed(reply);
        if (refused) {
            QVERIFY_THROWS_EXCEPTION(reply_field_error, read_song_names(document));
            return;
        }
        QCOMPARE(sorted_entries(read_song_names(document)), names);
    }

    void song_detail_batches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("per_request");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("none, no request") << 0 << 500 << QList<int>();
        QTest::newRow("one") << 1 << 500 << QList<int>{1};
        QTest::newRow("exactly full") << 500 << 500 << QList<int>{500};
        QTest::newRow("one beyond full") << 501 << 500 << QList<int>{500, 1};
        QTest::newRow("a large playlist") << 1205 << 500 << QList<int>{500, 500, 205};
        QTest::newRow("one per request") << 3 << 1 << QList<int>{1, 1, 1};
    }

    void song_detail_batches()
    {
        QFETCH(int, count);
        QFETCH(int, per_request);
        QFETCH(QList<int>, sizes);

        std::vector<std::string> ids;
        ids.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            ids.push_back(std::to_string(1'000'000 + i * 7));
        const QStringList queries =
            texts(song_detail_queries(ids, static_cast<std::size_t>(per_request)));

        QList<int> seen_sizes;
        QStringList seen_ids;
        for (const QString &query : queries) {
            const QStringList batch = ids_in(query);
            QVERIFY2(!batch.isEmpty(), qPrintable(query));
            seen_sizes << static_cast<int>(batch.size());
            seen_ids << batch;
        }
        QCOMPARE(seen_sizes, sizes);
        QCOMPARE(seen_ids, texts(ids));
    }

    void song_detail_query_text()
    {
        QCOMPARE(texts(song_detail_queries({"1", "2", "3"})),
                 QStringList{u"/api/song/detail/?ids=%5B1,2,3%5D"_qs});

        std::vector<std::string> ids;
        ids.reserve(1205);
        QStringList first;
        for (int i = 1; i <= 1205; ++i) {
            ids.push_back(std::to_string(i));
            if (i <= 500)
                first << QString::number(i);
        }
        const QStringList queries = texts(song_detail_queries(ids));
        QCOMPARE(queries.size(), 3);
        QCOMPARE(queries.front(), u"/api/song/detail/?ids=%5B"_qs + first.join(u',') + u"%5D"_qs);

        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, song_detail_queries(ids, 0));
    }
};

QTEST_APPLESS_MAIN(playlist_track_ids_test)
#include "playlist_track_ids_test.moc"
