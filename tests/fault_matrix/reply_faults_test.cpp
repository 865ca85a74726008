// Lookup replies that lack what a run reads.

#include "fault_matrix.h"

namespace {

// The reply with the value at a path (member names, or indexes into arrays) replaced, or
// removed when there is no replacement.
QJsonValue altered(const QJsonValue &reply, const QStringList &path,
                   const std::optional<QJsonValue> &value)
{
    // Down the path keeping each container, then back up putting each changed one in place.
    QList<QJsonValue> containers{reply};
    // Stops one short of the end, so containers[i] is the one that path[i] points into. For
    // result/tracks/0/id these are the reply, result, tracks and element 0.
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        // Valid only until the append below, which may move the list's elements.
        const QJsonValue &at = containers.last();
        containers << (at.isArray() ? at.toArray().at(path[i].toLongLong())
                                    : at.toObject().value(path[i]));
    }
    std::optional<QJsonValue> changed = value;
    // The last part of the path is replaced or removed; from then on changed holds a container,
    // which each further step puts into its parent. Without an id, element 0 goes back into
    // tracks, tracks into result and result into the reply.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (containers[i].isArray()) {
            QJsonArray array = containers[i].toArray();
            if (changed)
                array[path[i].toLongLong()] = *changed;
            else
                array.removeAt(path[i].toLongLong());
            changed = array;
        } else {
            QJsonObject object = containers[i].toObject();
            if (changed)
                object[path[i]] = *changed;
            else
                object.remove(path[i]);
            changed = object;
        }
    }
    // Holds a value provided the path has at least one part; an empty path with no replacement
    // would leave nothing to return.
    return *changed;
}

// For replies that are objects: toObject() turns any other value into an empty object, so other
// documents are written out as bytes in the table.
QByteArray json_text(const QJsonValue &value)
{
    return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The least a successful run needs. The faulty rows are altered copies, and the run after the
// fault gets this reply unchanged.
const QJsonObject good_playlist =
    QJsonDocument::fromJson(R"({"code":200,"result":{"creator":{"nickname":"小明"},)"
                            R"("tracks":[{"name":"晴天","id":1}]}})")
        .object();
const QJsonObject good_song = QJsonDocument::fromJson(R"({"songs":[{"name":"晴天"}]})").object();

} // namespace

// One slot serves all the rows: a run meets the faulty reply, then the same window repeats it with
// the good one, which shows that the fault left nothing behind.
class reply_faults_test : public QObject {
    Q_OBJECT

private slots:
    // Lookup replies that lack what a run reads: every field absent, null or of the wrong kind,
    // and whole replies that are no usable document.
    void lookup_reply_faults_data()
    {
        QTest::addColumn<bool>("playlist");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("made"); // what the run leaves in the working directory

        // The folders tell how far a run got before it stopped: the base folder alone, or the
        // creator's folder as well once the nickname could be read.
        const QStringList only_base{base};
        const QStringList creator_folder{base, base + u"/小明"_qs};
        const QString unusable = u"下载中断：音乐服务的回复无法识别"_qs;
        struct kind {
            const char *name;
            QJsonValue value;
        };
        const kind text{"text", u"x"_qs};
        const kind number{"a number", 5};
        const kind array{"an array", QJsonArray{1}};
        const kind object{"an object", QJsonObject{}};
        struct field {
            bool playlist;
            const char *path;
            QList<kind> wrong_kinds;
            bool element; // an array element: removing it is no fault
            QString status;
            QStringList made;
        };
        // A fault up to the nickname counts as an invalid id, while one in the tracks makes the
        // reply unusable after the creator's folder is made. Faults in a song's reply all count as
        // an invalid id.
        const QList<field> fields{
            {true, "result", {array, text}, false, invalid, only_base},
            {true, "result/creator", {array, text}, false, invalid, only_base},
            {true, "result/creator/nickname", {number, object}, false, invalid, only_base},
            {true, "result/tracks", {object, text}, false, unusable, creator_folder},
            {true, "result/tracks/0", {number, text}, true, unusable, creator_folder},
            {true, "result/tracks/0/name", {number, object}, false, unusable, creator_folder},
            {true,
             "result/tracks/0/id",
             {text, {"true", true}, {"a fraction", 1.5}},
             false,
             unusable,
             creator_folder},
            {false, "songs", {object, text}, false, invalid, only_base},
            {false, "songs/0", {number, text}, true, invalid, only_base},
            {false, "songs/0/name", {number, array}, false, invalid, only_base},
        };
        for (const field &f : fields) {
            const QJsonObject good = f.playlist ? good_playlist : good_song;
            const QStringList path = QString::fromLatin1(f.path).split(u'/');
            const char *const reply = f.playlist ? "playlist" : "song";
            // result/tracks gives four rows, absent, null, an object and a text; result/tracks/0
            // gives three, without the absent one.
            if (!f.element)
                QTest::addRow("%s %s absent", reply, f.path)
                    << f.playlist << json_text(altered(good, path, std::nullopt)) << f.status
                    << f.made;
            // Null here is a replacement value, so the field stays in the reply; std::nullopt
            // above removes it.
            QTest::addRow("%s %s null", reply, f.path)
                << f.playlist << json_text(altered(good, path, QJsonValue::Null)) << f.status
                << f.made;
            for (const kind &wrong : f.wrong_kinds)
                QTest::addRow("%s %s %s", reply, f.path, wrong.name)
                    << f.playlist << json_text(altered(good, path, wrong.value)) << f.status
                    << f.made;
        }

        // Ten bytes a level, a million in all, and no level is closed. A reader that recursed
        // without a limit could run out of stack here.
        QByteArray nested_objects;
        for (int i = 0; i < 100000; ++i)
            nested_objects += R"({"result":)";
        // The service's own code has to appear in the status, and the run ends before even the
        // base folder is made.
        QTest::newRow("playlist JSON error body")
            << true << QByteArray(R"({"code":-460,"message":"Cheating"})")
            << u"下载中断：音乐服务拒绝了请求（-460）"_qs << QStringList();
        QTest::newRow("song JSON error body")
            << false << QByteArray(R"({"code":400,"msg":"bad id"})")
            << u"下载中断：音乐服务拒绝了请求（400）"_qs << QStringList();
        // Treated like an object without songs, so the base folder is made, unlike for the null
        // and the bare string below.
        QTest::newRow("song reply an array") << false << QByteArray("[]") << invalid << only_base;
        QTest::newRow("playlist objects nested 100000 deep")
            << true << nested_objects << unusable << QStringList();
        QTest::newRow("song arrays nested 100000 deep")
            << false << QByteArray(100000, '[') << unusable << QStringList();
        QTest::newRow("song HTML page")
            << false << QByteArray("<html><body>502 Bad Gateway</body></html>") << unusable
            << QStringList();
        QTest::newRow("playlist a bare string")
            << true << QByteArray(R"("ok")") << unusable << QStringList();
        QTest::newRow("song null") << false << QByteArray("null") << unusable << QStringList();
        // The bytes ff and fe occur nowhere in UTF-8, though the JSON around them is well formed.
        // A raw literal would not turn the escapes into bytes.
        QTest::newRow("playlist nickname of invalid UTF-8")
            << true << QByteArray("{\"result\":{\"creator\":{\"nickname\":\"\xff\xfe\"}}}")
            << unusable << QStringList();
    }

    void lookup_reply_faults()
    {
        QFETCH(bool, playlist);
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(QStringList, made);

        scratch_directory here;
        fake_service music;
        fake_service resolver;
        // Atomic because the server's thread reads it while the test's thread changes it.
        std::atomic<bool> faulty{true};
        const std::string good_reply =
            json_text(playlist ? good_playlist : good_song).toStdString();
        music.server().Get(playlist ? "/api/playlist/detail" : "/api/song/detail/",
                           [&](const httplib::Request &, httplib::Response &response) {
                               response.set_content(faulty ? reply.toStdString() : good_reply,
                                                    "application/json");
                           });
        serve_audio(resolver);
        app_under_test app(test_services(music, resolver));
        QLineEdit *const entry = playlist ? app.playlist_entry() : app.song_entry();

        {
            // The inner block ends the capture before the good run, so only the faulty run can
            // supply the reason.
            const captured_stderr err;
            app.start_with(entry, u"77"_qs);
            QVERIFY2(err.has(u"melvoran: "_qs), "no reason on stderr");
        }
        QCOMPARE(app.status()->text(), status);
        QCOMPARE(tree(here.path()), made);
        // Has to be checked before the second run, which does request audio.
        QVERIFY(resolver.requests().empty());
        check_idle(app);

        // The second run uses the same id and finds the folders that the first one left.
        faulty = false;
        app.start_with(entry, u"77"_qs);
        const QString saved = playlist ? base + u"/小明/晴天.mp3"_qs : base + u"/晴天.mp3"_qs;
        // The track has id 1 in the playlist, whereas a single song is requested by the id typed
        // in, 77.
        QCOMPARE(song_audio(QDir(here.path()).filePath(saved)),
                 QByteArray::fromStdString(audio_for(playlist ? "1" : "77")));
        QCOMPARE(app.status()->text(), u"下载完成"_qs);
        check_idle(app);
    }
};

QTEST_MAIN(reply_faults_test)
#include "reply_faults_test.moc"
