/*
 * Saves real files through CheckedSave in temporary folders and checks what is left on disk and
 * which error text comes back. A successful save replaces the earlier content, while a failed one
 * must leave that content as it was and give a reason. The full-disk test mounts a 64 KiB tmpfs
 * and sends both the one-call write and the commit of a caller-filled QSaveFile through the same
 * final checks.
 */
#include "dictionary/CheckedSave.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

class tst_CheckedSave : public QObject
{
    Q_OBJECT

private slots:
    void replacesFile();
    void fullDiskKeepsEarlierFile_data();
    void fullDiskKeepsEarlierFile();
    void missingFolderFails();
};

namespace {

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened gives a marker instead of empty bytes, so a comparison can tell
    // a lost file from an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

void tst_CheckedSave::replacesFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    QVERIFY(CheckedSave::write(path, "first"));
    QString error;
    QVERIFY(CheckedSave::write(path, "second", &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(readAll(path), QByteArray("second"));
}

void tst_CheckedSave::fullDiskKeepsEarlierFile_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::newRow("whole content") << false;
    QTest::newRow("written in pieces, then committed") << true;
}

void tst_CheckedSave::fullDiskKeepsEarlierFile()
{
    QFETCH(bool, streamed);
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("tiny"));
    QVERIFY(QDir().mkpath(mountPoint));
    // QProcess::execute waits for the command and returns a negative number if it cannot start, so
    // a missing mount command and a refused mount both lead to the skip.
    const int mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                    QStringLiteral("-o"), QStringLiteral("size=64k"),
                                                                    QStringLiteral("tmpfs"), mountPoint});
    if (mounted != 0)
        QSKIP("cannot mount a tmpfs here");
    // Declared after dir and so destroyed before it: the unmount runs before the temporary folder
    // is removed, also when a failed check returns early.
    const auto unmount = qScopeGuard([&]() { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });

    const QString path = mountPoint + QStringLiteral("/saved.xml");
    QVERIFY(CheckedSave::write(path, "earlier"));
    // Far more than the disk holds, in a size that stays in QSaveFile's buffer
    // until the flush when written in pieces.
    const QByteArray big(256 * 1024, 'x');
    QString error;
    bool ok = false;
    if (streamed) {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 64 pieces of 4096 bytes make the same 262144 bytes as the other row, and the failure has
        // to come out of commit.
        for (int i = 0; i < 64; ++i)
            file.write(big.constData(), 4096);
        ok = CheckedSave::commit(file, &error);
    } else {
        ok = CheckedSave::write(path, big, &error);
    }
    QVERIFY(!ok);
    // The system's reason, also for a write cut short part way.
    QCOMPARE(error, qt_error_string(ENOSPC));
    QCOMPARE(readAll(path), QByteArray("earlier"));
    // Hidden files are listed too, so a temporary file left beside saved.xml would fail here.
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saved.xml")});
}

void tst_CheckedSave::missingFolderFails()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!CheckedSave::write(dir.filePath(QStringLiteral("no/such/a.txt")), "x", &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_CheckedSave)
#include "tst_checkedsave.moc"
