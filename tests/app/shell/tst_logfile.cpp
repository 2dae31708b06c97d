/*
 * Tests the log file's name and header, then its behaviour when several threads write while it is
 * moved to another folder. The first step redirects settings and logs into a temporary directory,
 * which the later steps rely on. The threaded case opens the log under a fixed clock, moves it
 * part-way through the writing, and reads the final file back to account for each line.
 */
#include "AppVersion.h"
#include "LogFile.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

namespace {
// Stands in for the platform handler the log passes messages on to, so that
// the thousands of lines below stay out of the test's output.
void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}
} // namespace

// One log per process: the case opens it once and then logs from threads.
class tst_LogFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileNameAndHeader();
    void linesStayWholeWhileTheLogMoves();

private:
    QTemporaryDir m_dir;
};

void tst_LogFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before the first UserSettings is made, so that configuration found through this variable
    // lands in the temporary directory.
    qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    AppVersion::applyApplicationIdentity();
    UserSettings settings;
    // Stored here and picked up later by a new UserSettings object, which is why the opened path
    // contains "/first/".
    settings.setLogFileDirectory(QDir(m_dir.path()).filePath(QStringLiteral("first")));
}

void tst_LogFile::fileNameAndHeader()
{
    const QDateTime start(QDate(2026, 3, 5), QTime(14, 25, 1));
    QCOMPARE(LogFile::fileNameFor(start), QStringLiteral("20260305_142501_log.txt"));
    QCOMPARE(LogFile::fileNameFor(QDateTime(QDate(2026, 12, 31), QTime(9, 5, 7))),
             QStringLiteral("20261231_090507_log.txt"));
    const QStringList header = LogFile::headerFor(start).split(QLatin1Char('\n'));
    // Two parts mean exactly one line break, with none at the end. The first line does end in a
    // space, which the comparison includes.
    QCOMPARE(header.size(), 2);
    QCOMPARE(header.at(0),
             QStringLiteral("Lumaset v.2.2.0 %1-%2 ").arg(AppVersion::buildNumber()).arg(AppVersion::commitId()));
    QCOMPARE(header.at(1), QStringLiteral("Started: ") + start.toString(Qt::TextDate));
}

void tst_LogFile::linesStayWholeWhileTheLogMoves()
{
    // A fixed clock makes the file name predictable: 14:25:01 on 5 March 2026 gives
    // 20260305_142501_log.txt.
    LogFile::setClock([] { return QDateTime(QDate(2026, 3, 5), QTime(14, 25, 1)); });
    qInstallMessageHandler(quiet);
    QVERIFY(LogFile::open(UserSettings()));
    const QString firstPath = LogFile::filePath();
    QVERIFY(firstPath.endsWith(QStringLiteral("/first/Lumaset_logs/20260305_142501_log.txt")));
    QVERIFY(LogFile::open(UserSettings())); // the log is made once
    QCOMPARE(LogFile::filePath(), firstPath);

    constexpr int threads = 8;
    constexpr int linesEach = 400;
    std::atomic<int> written{0};
    std::vector<QThread *> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop changes it; written is captured by reference and
        // outlives the threads, which are joined below.
        workers.push_back(QThread::create([t, &written] {
            for (int i = 0; i < linesEach; ++i) {
                qWarning("thread %d line %d %s", t, i, "................................................");
                ++written;
            }
        }));
    }
    for (QThread *worker : workers)
        worker->start();
    // Waits for 3200 / 3 = 1066 lines, so the move falls after many lines are written and while
    // others are still due.
    while (written < threads * linesEach / 3)
        QThread::yieldCurrentThread();
    LogFile::moveTo(QDir(m_dir.path()).filePath(QStringLiteral("second")));
    for (QThread *worker : workers) {
        // A QThread must have finished before it is deleted, and the file may be read only once
        // the last line has been issued.
        worker->wait();
        delete worker;
    }

    // The copy holds every line written before the move and gets every line
    // after it: each line exactly once, whole.
    QFile moved(LogFile::filePath());
    QVERIFY(LogFile::filePath().contains(QStringLiteral("/second/Lumaset_logs/")));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = moved.readAll().split('\n');
    QSet<QByteArray> seen;
    int messages = 0;
    // Skips the two header lines; the line break at the end of the file leaves an empty piece,
    // skipped below.
    for (const QByteArray &line : lines.mid(2)) {
        if (line.isEmpty())
            continue;
        ++messages;
        // A torn line lacks its start or its end. Two lines run together could pass here, but
        // would leave the count below 3200.
        QVERIFY2(line.startsWith("thread ") && line.endsWith("................................................"),
                 line.constData());
        // Thread and line number make each text unique, so a repeat means a line was copied and
        // also written again.
        QVERIFY2(!seen.contains(line), line.constData());
        seen.insert(line);
    }
    QCOMPARE(messages, threads * linesEach);
}

QTEST_GUILESS_MAIN(tst_LogFile)
#include "tst_logfile.moc"
