/*
 * Checks a size-limited file read against the kinds of path it may meet: plain files around the
 * limit, a missing path, a folder, a device and pipes. Qt Test pairs read_data() with read() by
 * name, and the kind of a row both names the path and picks how it is built in a fresh temporary
 * folder. The result, the reason text and the output buffer are then compared together. A separate
 * test combines a huge bound with a tiny file.
 */
#include "PipeSwapOnOpen.h"
#include "dictionary/GuardedFileRead.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_GuardedFileRead : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void costOfTheFileNotTheBound();
};

void tst_GuardedFileRead::read_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason");
    QTest::newRow("regular file") << "file" << true << "";
    QTest::newRow("file at the bound") << "bound" << true << "";
    // The bound is inclusive: with the limit of 1024 passed in read(), 1024 bytes are accepted and
    // 1025 are refused.
    QTest::newRow("file over the bound") << "large" << false << "it is larger than 1 kB";
    QTest::newRow("missing") << "missing" << false << "it does not exist";
    QTest::newRow("folder") << "folder" << false << "it is a folder";
    QTest::newRow("link to /dev/zero") << "zero" << false << "it is not a regular file";
    QTest::newRow("named pipe") << "fifo" << false << "it is not a regular file";
    QTest::newRow("pipe swapped in after the check") << "swapped" << false << "it is not a regular file";
}

void tst_GuardedFileRead::read()
{
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(kind);
    QByteArray content;
    if (kind == QLatin1String("file") || kind == QLatin1String("swapped"))
        content = "<m/>";
    else if (kind == QLatin1String("bound"))
        content = QByteArray(1024, 'a');
    else if (kind == QLatin1String("large"))
        content = QByteArray(1025, 'a');
    if (!content.isEmpty()) {
        // The QFile lives in this block so that its destructor flushes and closes it before the
        // read below opens the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(kind));
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    if (kind == QLatin1String("swapped"))
        PipeSwapOnOpen::arm(path);

    // Starts non-empty so that a failed read has to clear the buffer, not merely leave it alone.
    QByteArray data("stale");
    QString why;
    QCOMPARE(GuardedFileRead::read(path, 1024, &data, &why), ok);
    QVERIFY(!PipeSwapOnOpen::waited());
    QCOMPARE(why, reason);
    QCOMPARE(data, ok ? content : QByteArray());
}

void tst_GuardedFileRead::costOfTheFileNotTheBound()
{
    // A bound far beyond memory: reading a small file takes what it holds.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("<m/>"), qint64(4));
    file.close();
    QByteArray data;
    QString why;
    // The cast comes before the shift because shifting a 32-bit int by 40 is undefined; the bound
    // is 2^40 bytes.
    QVERIFY(GuardedFileRead::read(path, qint64(1) << 40, &data, &why));
    QCOMPARE(data, QByteArray("<m/>"));
    QCOMPARE(why, QString());
}

QTEST_GUILESS_MAIN(tst_GuardedFileRead)
#include "tst_guardedfileread.moc"
