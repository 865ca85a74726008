#include "downloading/disk/song_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

QStringList everything_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

Q_DECLARE_METATYPE(song_file::unnamed)

class song_file_test : public QObject {
    Q_OBJECT

private slots:
    // Every case runs with a file without a name and with the named temporary file that
    // file systems without O_TMPFILE get.
    static void modes()
    {
        QTest::addColumn<song_file::unnamed>("mode");
        QTest::newRow("unnamed") << song_file::unnamed::when_possible;
        QTest::newRow("named temporary") << song_file::unnamed::never;
    }

    void saves_the_pieces_under_the_name_only_once_complete_data() { modes(); }
    void saves_the_pieces_under_the_name_only_once_complete()
    {
        QFETCH(song_file::unnamed, mode);
        QTemporaryDir folder;
        // Past the write-back step, with bytes that text would mangle.
        QByteArray bytes(9 << 20, '\0');
        bytes[0] = '\xff';
        bytes[bytes.size() - 1] = '\r';

        song_file file(folder.path(), mode);
        QCOMPARE(file.is_unnamed(), mode == song_file::unnamed::when_possible);
        for (qsizetype at = 0; at < bytes.size(); at += 300'000)
            file.write(bytes.constData() + at, std::min<qsizetype>(300'000, bytes.size() - at));
        const QStringList meanwhile = everything_in(folder.path());
        QVERIFY(!meanwhile.contains(u"歌.mp3"_qs));
        if (file.is_unnamed())
            QVERIFY(meanwhile.isEmpty());
        QVERIFY(file.commit(u"歌.mp3"_qs));

        QCOMPARE(everything_in(folder.path()), QStringList{u"歌.mp3"_qs});
        QCOMPARE(read_all(folder.filePath(u"歌.mp3"_qs)), bytes);
    }

    void never_replaces_what_is_there_data() { modes(); }
    void never_replaces_what_is_there()
    {
        QFETCH(song_file::unnamed, mode);
        QTemporaryDir folder;
        QFile there(folder.filePath(u"a.mp3"_qs));
        QVERIFY(there.open(QIODevice::WriteOnly) && there.write("mine") == 4);
        there.close();

        {
            song_file file(folder.path(), mode);
            file.write("theirs", 6);
            QVERIFY(!file.commit(u"a.mp3"_qs));
        }

        QCOMPARE(everything_in(folder.path()), QStringList{u"a.mp3"_qs});
        QCOMPARE(read_all(there.fileName()), QByteArray("mine"));
    }

    void a_file_given_up_leaves_nothing_data() { modes(); }
    void a_file_given_up_leaves_nothing()
    {
        QFETCH(song_file::unnamed, mode);
        QTemporaryDir folder;
        {
            song_file file(folder.path(), mode);
            file.write("half a song", 11);
        }
        QVERIFY(everything_in(folder.path()).isEmpty());
    }

    void missing_folder_is_a_disk_error_data() { modes(); }
    void missing_folder_is_a_disk_error()
    {
        QFETCH(song_file::unnamed, mode);
        QTemporaryDir parent;
        const QString folder = parent.filePath(u"gone"_qs);
        try {
            song_file file(folder, mode);
            QFAIL("a file was made in a missing folder");
        } catch (const disk_error &failure) {
            QCOMPARE(failure.folder, folder);
        }
        QVERIFY(everything_in(parent.path()).isEmpty());
    }

    void make_folder_refuses_a_file_in_the_way()
    {
        QTemporaryDir parent;
        QFile blocker(parent.filePath(u"f"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(disk_error, make_folder(parent.filePath(u"f/sub"_qs)));
        make_folder(parent.filePath(u"a/b"_qs));
        QVERIFY(QFileInfo(parent.filePath(u"a/b"_qs)).isDir());
    }
};

QTEST_APPLESS_MAIN(song_file_test)
#include "song_file_test.moc"
