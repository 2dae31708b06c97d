#include "ZqInterruptWatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

volatile std::sig_atomic_t g_previousCalls = 0;

void previousHandler(int)
{
    g_previousCalls = g_previousCalls + 1;
}

} // namespace

class tst_ZqInterruptWatcher : public QObject
{
    Q_OBJECT

private slots:
    void reportsAndGivesBack_data();
    void reportsAndGivesBack();
    void oneWatcherAtATime();
    void seenWhileTheThreadIsBusy();
};

void tst_ZqInterruptWatcher::reportsAndGivesBack_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGINT") << SIGINT << QStringLiteral("SIGINT");
    QTest::newRow("SIGTERM") << SIGTERM << QStringLiteral("SIGTERM");
}

// While the watcher lives a signal becomes one queued report and the
// handler that was there before is not called; after stop() it is again.
void tst_ZqInterruptWatcher::reportsAndGivesBack()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    QCOMPARE(ZqInterruptWatcher::signalName(signalNumber), name);

    g_previousCalls = 0;
    QVERIFY(std::signal(signalNumber, previousHandler) != SIG_ERR);
    {
        ZqInterruptWatcher watcher;
        QVERIFY(watcher.isActive());
        QSignalSpy spy(&watcher, &ZqInterruptWatcher::interrupted);
        QCOMPARE(std::raise(signalNumber), 0);
        QCOMPARE(std::raise(signalNumber), 0);
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
        QCOMPARE(int(g_previousCalls), 0);

        watcher.stop();
        QVERIFY(!watcher.isActive());
        QCOMPARE(std::raise(signalNumber), 0);
        QCOMPARE(int(g_previousCalls), 1);
        QTest::qWait(20);
        QCOMPARE(spy.size(), 2);
    }
    // Destroyed without stop(): the previous handler is back as well.
    {
        ZqInterruptWatcher watcher;
        QVERIFY(watcher.isActive());
    }
    QCOMPARE(std::raise(signalNumber), 0);
    QCOMPARE(int(g_previousCalls), 2);
    std::signal(signalNumber, SIG_DFL);
}

void tst_ZqInterruptWatcher::oneWatcherAtATime()
{
    auto first = std::make_unique<ZqInterruptWatcher>();
    QVERIFY(first->isActive());
    {
        QTest::ignoreMessage(QtWarningMsg, "An interrupt watcher is already installed");
        ZqInterruptWatcher second;
        QVERIFY(!second.isActive());
    }
    // The refused one left the first in place.
    QSignalSpy spy(first.get(), &ZqInterruptWatcher::interrupted);
    QCOMPARE(std::raise(SIGTERM), 0);
    QTRY_COMPARE(spy.size(), 1);
    first.reset();
    ZqInterruptWatcher third;
    QVERIFY(third.isActive());
}

// The signal is known at once, before the watcher's thread runs its event
// loop again; taken, it is not reported a second time. A new watcher starts
// with nothing raised.
void tst_ZqInterruptWatcher::seenWhileTheThreadIsBusy()
{
    {
        ZqInterruptWatcher watcher;
        QVERIFY(!ZqInterruptWatcher::interruptRaised());
        QCOMPARE(watcher.takePending(), 0);
        QSignalSpy spy(&watcher, &ZqInterruptWatcher::interrupted);
        QCOMPARE(std::raise(SIGINT), 0);
        QCOMPARE(std::raise(SIGTERM), 0);
        QVERIFY(ZqInterruptWatcher::interruptRaised());
        QCOMPARE(watcher.takePending(), SIGINT);
        QCOMPARE(watcher.takePending(), 0);
        QTest::qWait(20);
        QCOMPARE(spy.size(), 0);
    }
    ZqInterruptWatcher next;
    QVERIFY(!ZqInterruptWatcher::interruptRaised());
}

QTEST_GUILESS_MAIN(tst_ZqInterruptWatcher)
#include "tst_ZqInterruptWatcher.moc"
