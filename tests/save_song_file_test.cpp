#include "downloading/save_song_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList everything_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

class save_song_file_test : public QObject {
    Q_OBJECT

private slots:
    void saves_the_bytes_and_nothing_else()
    {
        QTemporaryDir folder;
        QByteArray bytes(100000, '\0');
        bytes[99999] = '\xff';
        QVERIFY(save_song_file(folder.path(), u"歌.mp3"_qs, bytes));

        QCOMPARE(everything_in(folder.path()), QStringList{u"歌.mp3"_qs});
        QFile saved(folder.filePath(u"歌.mp3"_qs));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }

    void never_replaces_what_is_there()
    {
        QTemporaryDir folder;
        QFile there(folder.filePath(u"a.mp3"_qs));
        QVERIFY(there.open(QIODevice::WriteOnly) && there.write("mine") == 4);
        there.close();

        QVERIFY(!save_song_file(folder.path(), u"a.mp3"_qs, "theirs"));

        QCOMPARE(everything_in(folder.path()), QStringList{u"a.mp3"_qs});
        QVERIFY(there.open(QIODevice::ReadOnly));
        QCOMPARE(there.readAll(), QByteArray("mine"));
    }

    void missing_folder_is_a_disk_error()
    {
        QTemporaryDir parent;
        const QString folder = parent.filePath(u"gone"_qs);
        QVERIFY_THROWS_EXCEPTION(disk_error, save_song_file(folder, u"a.mp3"_qs, "x"));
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

QTEST_APPLESS_MAIN(save_song_file_test)
#include "save_song_file_test.moc"
