/*
 * Runs the image check on a good file, a missing one, a folder, and a file replaced by a pipe at
 * the moment it is opened. One small image in a temporary folder, written before the first test,
 * serves as the good file and as the source of the swapped one.
 */
#include "PipeSwapOnOpen.h"
#include "ZqCommandFirmwareUpdate.h"

#include <QTemporaryDir>
#include <QtTest>

// How the firmware-update command judges the image file it is given before
// the method reads it.
class tst_ZqCommandFirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void imageFileProblem_data();
    void imageFileProblem();

private:
    QTemporaryDir m_dir;
};

void tst_ZqCommandFirmwareUpdate::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile image(m_dir.filePath(QStringLiteral("image.bin")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    QVERIFY(image.write(":00000001FF\n") > 0);
}

void tst_ZqCommandFirmwareUpdate::imageFileProblem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("swapForPipe");
    QTest::addColumn<QString>("problem");
    // An empty text means that the check found no problem.
    QTest::newRow("readable image") << "image.bin" << false << QString();
    QTest::newRow("missing") << "none.bin" << false << "does not exist";
    QTest::newRow("folder") << "" << false << "is a folder";
    QTest::newRow("swapped for a pipe as it is opened") << "swapped.bin" << true << "is not a regular file";
}

void tst_ZqCommandFirmwareUpdate::imageFileProblem()
{
    QFETCH(QString, name);
    QFETCH(bool, swapForPipe);
    QFETCH(QString, problem);
    // The empty name of the folder row stands for the temporary folder itself.
    const QString path = name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    if (swapForPipe) {
        // QFile::copy() does not overwrite, so an earlier copy has to go first. The swap is armed
        // last, when the path already holds a regular file.
        QFile::remove(path);
        QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("image.bin")), path));
        PipeSwapOnOpen::arm(path);
    }
    QCOMPARE(ZqCommandFirmwareUpdate::imageFileProblem(path), problem);
    QVERIFY2(!PipeSwapOnOpen::waited(), "the pipe was opened in a way that waits for a writer");
}

QTEST_GUILESS_MAIN(tst_ZqCommandFirmwareUpdate)
#include "tst_ZqCommandFirmwareUpdate.moc"
