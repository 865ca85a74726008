/*
 * Checks on real temporary folders that a song's bytes go to disk whole or not at all. A song_file
 * is opened on a folder, filled through its device and given its final name by save_as. If it is
 * destroyed without that, nothing of it remains. Folder problems are reported as disk_error.
 */
#include "downloading/save_song_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Hidden and system entries are listed too, so a leftover working file cannot escape the checks.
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
        // Zero bytes and a last byte of 0xFF, written in two parts, would expose handling as text,
        // a cut at the first zero or a lost second write.
        QByteArray bytes(100000, '\0');
        bytes[99999] = '\xff';
        song_file file(folder.path());
        QCOMPARE(file.device().write(bytes.first(60000)), 60000);
        QCOMPARE(file.device().write(bytes.sliced(60000)), 40000);
        QCOMPARE(file.size(), bytes.size());
        QVERIFY(file.save_as(u"歌.mp3"_qs));

        QCOMPARE(everything_in(folder.path()), QStringList{u"歌.mp3"_qs});
        QFile saved(folder.filePath(u"歌.mp3"_qs));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }

    void unsaved_file_leaves_nothing()
    {
        QTemporaryDir folder;
        {
            // The inner block destroys the file before the folder is looked at.
            song_file file(folder.path());
            QCOMPARE(file.device().write("half a song"), 11);
        }
        QVERIFY(everything_in(folder.path()).isEmpty());
    }

    void never_replaces_what_is_there()
    {
        QTemporaryDir folder;
        QFile there(folder.filePath(u"a.mp3"_qs));
        QVERIFY(there.open(QIODevice::WriteOnly) && there.write("mine") == 4);
        there.close();

        {
            song_file file(folder.path());
            QCOMPARE(file.device().write("theirs"), 6);
            // The refusal is a false result, not an exception, and the refused file must vanish as
            // well.
            QVERIFY(!file.save_as(u"a.mp3"_qs));
        }

        QCOMPARE(everything_in(folder.path()), QStringList{u"a.mp3"_qs});
        QVERIFY(there.open(QIODevice::ReadOnly));
        QCOMPARE(there.readAll(), QByteArray("mine"));
    }

    void missing_folder_is_a_disk_error()
    {
        QTemporaryDir parent;
        const QString folder = parent.filePath(u"gone"_qs);
        // The cast makes this an expression; song_file(folder); alone would declare a variable
        // named folder.
        QVERIFY_THROWS_EXCEPTION(disk_error, (void)song_file(folder));
        QVERIFY(everything_in(parent.path()).isEmpty());
    }

    void make_folder_refuses_a_file_in_the_way()
    {
        QTemporaryDir parent;
        QFile blocker(parent.filePath(u"f"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // f is a plain file, so no folder can be made below it. For a/b the missing parent is made
        // too.
        QVERIFY_THROWS_EXCEPTION(disk_error, make_folder(parent.filePath(u"f/sub"_qs)));
        make_folder(parent.filePath(u"a/b"_qs));
        QVERIFY(QFileInfo(parent.filePath(u"a/b"_qs)).isDir());
    }
};

QTEST_APPLESS_MAIN(save_song_file_test)
#include "save_song_file_test.moc"
