// The desktop program's end, run as a separate process inside the test
// network: the driver discovers the simulator's supplies, shows the Effects
// page and closes the window. The process must exit with status 0 within 2 s
// of the close, write the settings at quit, leave no thread running once the
// program's run has returned and, in a sanitizer build, report no leak whose
// allocation is made by the program's own code.
#include "ScratchProgramSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

namespace {

// Runs the desktop program in a child process and judges how it ends from the lines it prints, its
// standard error, its exit status and the settings file it leaves. runDriver() starts the driver
// in a scratch configuration folder, notes when the process is gone and returns all it saw as a
// DriverRun. closeEndsProgram() then checks that record step by step. Leak reports are cut into
// stacks by leakReports() and assigned by allocatedByOwnCode(); leakAttribution() tests these two
// on made-up stacks, so they are covered even in a build without a sanitizer.
constexpr double kExitLimitS = 2.0;
// Longer than the driver's own limits: it waits at most three times for 120 s each, 360 s in all,
// so a step that hangs is normally reported by its "failed" line before this limit ends the wait.
constexpr int kStepsTimeoutMs = 600000;

// The steady clock counts from the same origin in all processes of one running Linux system, so
// this value can be subtracted from the one the driver prints in its "closed" line.
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One leaked allocation: the report's header line as it stands, and the stack with the allocating
// call first, each frame without its number and address.
struct Leak
{
    QString header;
    QStringList frames;
};

// The leak blocks of a LeakSanitizer report.
QList<Leak> leakReports(const QString &report)
{
    // The frame pattern keeps what follows "in": "    #1 0x4001 in main /a/b.cpp:1:1" gives "main
    // /a/b.cpp:1:1".
    static const QRegularExpression header(QStringLiteral("^(Direct|Indirect) leak of "));
    static const QRegularExpression frame(QStringLiteral("^\\s+#\\d+ 0x[0-9a-f]+ in (.*)$"));
    QList<Leak> leaks;
    // Set only once a leak has been appended, which is what makes leaks.last() valid below. Blank
    // lines leave a block open; another line that is no frame, such as the SUMMARY line, closes
    // it, and later frames are ignored until the next header.
    bool inBlock = false;
    for (const QString &line : report.split(QLatin1Char('\n'))) {
        if (header.match(line).hasMatch()) {
            leaks.append({line, {}});
            inBlock = true;
        } else if (inBlock) {
            const QRegularExpressionMatch match = frame.match(line);
            if (match.hasMatch())
                leaks.last().frames << match.captured(1);
            else if (!line.trimmed().isEmpty())
                inBlock = false;
        }
    }
    return leaks;
}

// True when the first frame past the allocator and the inlined library
// headers lies in the program's own code.
bool allocatedByOwnCode(const QStringList &frames, const QString &sourceDir)
{
    static const QRegularExpression allocator(
        QStringLiteral("^(operator new|malloc|calloc|realloc|strdup|strndup|posix_memalign|aligned_alloc|"
                       "__interceptor_|___interceptor_)"));
    // The roots are absolute and end in a slash, so a path under the source folder's tests/app/
    // does not match: it contains "/tests/app/" after the source folder, not "/app/" directly.
    const QStringList own = {sourceDir + QStringLiteral("/app/"), sourceDir + QStringLiteral("/devicelib/")};
    for (QString where : frames) {
        // The compiler names sources as the build saw them: "build/../app/...".
        const int path = where.indexOf(QLatin1String(" /"));
        // Turns "f() /src/build-asan/../app/x.cpp:1:2" into "f() /src/app/x.cpp:1:2". Without this
        // the root "/src/app/" would not be found in the frame. The path is taken to start at the
        // first space followed by a slash; frames with the path in brackets are left alone.
        if (path >= 0)
            where = where.left(path + 1) + QDir::cleanPath(where.mid(path + 1));
        if (allocator.match(where).hasMatch() || where.contains(QLatin1String("compiler-rt"))
            || where.contains(QLatin1String("/usr/include/")))
            continue;
        // The first frame that was not skipped decides alone. A toolkit or font library frame
        // there gives false, even when the program's own code appears further down as its caller.
        for (const QString &root : own) {
            if (where.contains(root))
                return true;
        }
        return false;
    }
    // Reached when the list is empty or all its frames were skipped; nothing then points at the
    // program.
    return false;
}

} // namespace

class net_Shutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leakAttribution_data();
    void leakAttribution();
    void closeEndsProgram_data();
    void closeEndsProgram();

private:
    // Canonical, because frames are matched against it as plain text and a symbolic link in the
    // path would defeat that.
    QString m_sourceDir;
};

namespace {

// What one run of the driver showed.
struct DriverRun
{
    QStringList lines;
    QString stderrText;
    // The starting values describe a failed run, so a driver that could not be started fails the
    // first check of the caller without special handling.
    bool closed = false;
    bool finished = false;
    int status = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    qint64 exitedAtMs = -1;

    // Returns what follows the tag in each matching line. The tag includes its trailing space:
    // "closed " turns "closed 5000" into "5000".
    QStringList linesStarting(const QString &tag) const
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(tag))
                found << line.mid(tag.size());
        }
        return found;
    }
};

// Works in three stages: it reads lines until the close is announced, waits for the process to go,
// then collects the rest of the output. Exit code and status are read last, since they mean
// nothing while the process runs.
DriverRun runDriver(const QString &configHome, const QString &sourceDir, const QString &when)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // On Linux QSettings looks for its files under this folder, so the program reads and writes
    // the scratch settings instead of the user's.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SHUTDOWN_SUPPLIES"), QStringLiteral("2"));
    env.insert(QStringLiteral("SHUTDOWN_WHEN"), when);
    // Sanitizer builds: what the toolkit's own libraries keep until the end is
    // listed there; every other leak is reported and read by the test.
    const QString lsan = env.value(QStringLiteral("LSAN_OPTIONS"));
    // Options already in the environment are kept and ours are added after a colon: "a=1" becomes
    // "a=1:suppressions=...:print_suppressions=0".
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               (lsan.isEmpty() ? QString() : lsan + QLatin1Char(':')) + QStringLiteral("suppressions=") + sourceDir
                   + QStringLiteral("/tests/app/shell/shutdown-leaks.supp:print_suppressions=0"));

    DriverRun run;
    QProcess driver;
    driver.setProcessEnvironment(env);
    // The sanitizer's report can outgrow a pipe that nobody reads meanwhile.
    const QString errFile = configHome + QStringLiteral("/driver.stderr");
    driver.setStandardErrorFile(errFile);
    driver.start(QStringLiteral(SHUTDOWN_DRIVER), {});
    if (!driver.waitForStarted())
        return run;

    QElapsedTimer steps;
    steps.start();
    while (!run.closed && driver.state() != QProcess::NotRunning && steps.elapsed() < kStepsTimeoutMs) {
        // Returns after a second at the latest, so the loop's conditions are looked at again even
        // when the driver is silent. canReadLine() then keeps half a line from being taken as a
        // whole one.
        driver.waitForReadyRead(1000);
        while (driver.canReadLine()) {
            const QString line = QString::fromUtf8(driver.readLine()).trimmed();
            run.lines << line;
            run.closed = run.closed || line.startsWith(QLatin1String("closed "));
        }
    }
    // Blocks on the process itself: the moment it is gone is taken at once.
    run.finished = driver.waitForFinished(run.closed ? 20000 : 1000);
    // Taken before the remaining output and the error file are read, so that this work does not
    // count towards the exit time.
    run.exitedAtMs = monotonicMs();
    if (!run.finished) {
        // The second wait collects the killed process. run.finished stays false, which is how the
        // caller tells this case from a normal end.
        driver.kill();
        driver.waitForFinished();
    }
    // What the driver prints after "closed", such as "run-returned" and "threads-left", is usually
    // picked up here, as the loop above stops at the close.
    for (const QByteArray &line : driver.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            run.lines << QString::fromUtf8(line).trimmed();
    }
    run.status = driver.exitCode();
    run.exitStatus = driver.exitStatus();
    QFile err(errFile);
    if (err.open(QIODevice::ReadOnly))
        run.stderrText = QString::fromUtf8(err.readAll());
    return run;
}

} // namespace

void net_Shutdown::initTestCase()
{
    // A skip in initTestCase() skips all the cases of the class.
    if (qgetenv("VEXA_TESTNET") != "1")
        QSKIP("runs only inside the test network");
    m_sourceDir = QDir(qEnvironmentVariable("VEXA_SOURCE_DIR")).canonicalPath();
    QVERIFY(!m_sourceDir.isEmpty());
}

// %SRC% stands for the source folder, which is known only at run time; leakAttribution() fills it
// in.
void net_Shutdown::leakAttribution_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("own");
    QTest::newRow("new in a library class")
        << QStringList{"operator new(unsigned long) /llvm/compiler-rt/lib/asan/asan_new_delete.cpp:95:3",
                       "NetworkManager::initalizeSocket(QNetworkAddressEntry*) %SRC%/devicelib/network/"
                       "NetworkManager.cpp:466:18",
                       "QCoreApplication::exec() (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1)"}
        << true;
    QTest::newRow("source named from the build folder")
        << QStringList{"operator new(unsigned long) (/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/"
                       "libclang_rt.asan-x86_64.so+0xdd7ed)",
                       "ProgramEnd::endThreads() %SRC%/build-asan/../app/shell/ProgramEnd.cpp:29:22",
                       "qt_call_post_routines() (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1)"}
        << true;
    // QArrayData::allocate lies in the Qt library and is not an inlined header, so it decides the
    // matter before the program's frame is reached.
    QTest::newRow("inlined container in app code")
        << QStringList{"malloc (/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.asan-x86_64.so+0x1)",
                       "QArrayData::allocate (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x2)",
                       "QList<int>::append /usr/include/x86_64-linux-gnu/qt6/QtCore/qlist.h:1:1",
                       "Lumaset::Lumaset() %SRC%/app/shell/Lumaset.cpp:12:3"}
        << false;
    // Here the frame between the allocator and the program comes from /usr/include/ and is
    // skipped, so Lumaset.cpp decides.
    QTest::newRow("header inline, then app code")
        << QStringList{"operator new(unsigned long) (/usr/lib/llvm-14/lib/libclang_rt.asan-x86_64.so+0x3)",
                       "std::make_unique<Foo> /usr/include/c++/12/bits/unique_ptr.h:1065:30",
                       "Lumaset::Lumaset() %SRC%/app/shell/Lumaset.cpp:12:3"}
        << true;
    QTest::newRow("font stack called from app code")
        << QStringList{"calloc (/usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.asan-x86_64.so+0x4)",
                       "FcPatternCreate (/lib/x86_64-linux-gnu/libfontconfig.so.1+0x5)",
                       "StartupResources::loadFonts() %SRC%/app/shell/StartupResources.cpp:20:9"}
        << false;
    QTest::newRow("test code, not the program") << QStringList{"operator new(unsigned long) (libclang_rt.asan.so+0x6)",
                                                               "main %SRC%/tests/app/shell/shutdown_driver.cpp:1:1"}
                                                << false;
    QTest::newRow("no frames") << QStringList() << false;
}

void net_Shutdown::leakAttribution()
{
    QFETCH(QStringList, frames);
    QFETCH(bool, own);
    frames.replaceInStrings(QStringLiteral("%SRC%"), m_sourceDir);
    QCOMPARE(allocatedByOwnCode(frames, m_sourceDir), own);

    // The same frames read back from a report's text.
    QString report = QStringLiteral("==1==ERROR: LeakSanitizer: detected memory leaks\n\n"
                                    "Direct leak of 24 byte(s) in 1 object(s) allocated from:\n");
    // Builds lines such as "    #0 0x4000 in malloc ...", the shape that leakReports() looks for.
    // With no frames the header is followed by the summary alone, which must still give one leak
    // with an empty stack.
    for (int i = 0; i < frames.size(); ++i)
        report += QStringLiteral("    #%1 0x%2 in %3\n").arg(i).arg(0x4000 + i, 0, 16).arg(frames.at(i));
    report += QStringLiteral("\nSUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).\n");
    const QList<Leak> leaks = leakReports(report);
    QCOMPARE(leaks.size(), 1);
    QCOMPARE(leaks.first().frames, frames);
}

void net_Shutdown::closeEndsProgram_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("asked");
    QTest::newRow("after the discovery, Effects page") << QString() << true;
    QTest::newRow("while the supplies are read, Settings page") << QStringLiteral("reading") << false;
}

void net_Shutdown::closeEndsProgram()
{
    QFETCH(QString, when);
    QFETCH(bool, asked);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString conf = config.filePath(QStringLiteral("Orvane/Lumaset.conf"));
    {
        // The block destroys the QSettings object before the driver starts, so the file has been
        // written by the time the program reads it.
        QSettings settings(conf, QSettings::IniFormat);
        ScratchProgramSettings::write(settings, config.path());
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    const DriverRun run = runDriver(config.path(), m_sourceDir, when);
    qInfo().noquote() << run.lines.join(QLatin1Char('\n'));
    // The checks run from the earliest step to the latest, so the first failure names the step
    // that went wrong rather than one of its consequences.
    QVERIFY2(run.closed, qPrintable(run.stderrText.right(8000)));
    QVERIFY2(run.finished, "still running 20 s after the close");
    QVERIFY2(run.linesStarting(QStringLiteral("failed ")).isEmpty(), qPrintable(run.lines.join(QLatin1Char('\n'))));
    QCOMPARE(run.lines.contains(QStringLiteral("asked Light are 'On'")), asked);

    // No leak whose allocation the program's own code made.
    QStringList own;
    // Done before the exit status is checked: LeakSanitizer makes a leaking process exit with a
    // non-zero status, and the stacks say more than that number. A build without a sanitizer
    // prints no leak headers, so the list stays empty.
    for (const Leak &leak : leakReports(run.stderrText)) {
        if (allocatedByOwnCode(leak.frames, m_sourceDir))
            own << leak.header + QLatin1Char('\n') + leak.frames.mid(0, 12).join(QLatin1Char('\n'));
    }
    QVERIFY2(own.isEmpty(), qPrintable(own.join(QStringLiteral("\n\n"))));

    // Exit status 0 within the limit after the close.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.status == 0,
             qPrintable(QStringLiteral("exit status %1\n%2").arg(run.status).arg(run.stderrText.right(8000))));
    // The value returned by the program's run, as opposed to the process status above, which also
    // covers what happens after that return.
    QCOMPARE(run.linesStarting(QStringLiteral("run-returned ")), QStringList{QStringLiteral("0")});
    const QStringList closed = run.linesStarting(QStringLiteral("closed "));
    QCOMPARE(closed.size(), 1);
    // Both times are in milliseconds on the steady clock: a close at 5000 and an exit at 6500 give
    // 1.5 s.
    const double took = double(run.exitedAtMs - closed.first().toLongLong()) / 1000.0;
    qInfo("close to exit: %.3f s (limit %.1f s)", took, kExitLimitS);
    QVERIFY(took >= 0);
    QVERIFY2(took <= kExitLimitS, qPrintable(QStringLiteral("exit %1 s after the close").arg(took)));

    // The settings written at quit: the driver removed the key just before the close.
    QSettings settings(conf, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("network/limited_broadcast_mode")).toString(), QStringLiteral("true"));
    QCOMPARE(settings.value(UserSettingsKeys::QUERY_STARTUP_BEHAVIOR).toString(),
             QStringLiteral("false"));

    // Worker, socket, light-output and keypad threads were running; none is left.
    const QStringList running = run.linesStarting(QStringLiteral("threads-running "));
    QCOMPARE(running.size(), 1);
    // The first word of the line is the count, which leaves out the driver's main thread. The
    // lower bound gives the last check its meaning: no threads left proves little if few were ever
    // started.
    QVERIFY2(running.first().section(QLatin1Char(' '), 0, 0).toInt() >= 10, qPrintable(running.first()));
    QVERIFY2(running.first().contains(QLatin1String("KeypadHttp")), qPrintable(running.first()));
    // The driver's line ends in a space when there are no names; runDriver() trims it, so exactly
    // "0" remains.
    QCOMPARE(run.linesStarting(QStringLiteral("threads-left ")), QStringList{QStringLiteral("0")});
}

// No GUI application is needed in this process, as the windows belong to the driver.
QTEST_GUILESS_MAIN(net_Shutdown)
#include "net_shutdown.moc"
