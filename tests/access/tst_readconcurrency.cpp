// Reads, raw reads and pings from many threads at once while replies and
// time-outs arrive: every request ends exactly once, and no send or signal
// happens while the read interface holds its table lock.

#include "AccessTestSupport.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

using namespace accesstest;

namespace {

// Worker threads send requests over the simulated network and note each returned sequence number
// by the outcome it must have, while directly connected signal handlers count the results that
// arrive per number. One device is silenced first, so that time-outs mix with replies. Once the
// workers are done and the noted numbers have their results, the handlers are detached and the two
// records compared: a lost result shows as a count of 0, a doubled one as 2. Requests and results
// each have their own mutex, because they are written from several threads.
constexpr int MSG_GET = 0x0105;
// 21 threads with 4 rounds make 84 rounds; at five requests a round, that is 420 requests.
constexpr int THREADS = 21;
constexpr int ROUNDS = 4;
const QString PORT_COUNT = QStringLiteral("Test Port Count");
const QString DMX_OFFSET = QStringLiteral("Test DMX Offset");

// What the workers asked, by the outcome it must have.
struct Asked
{
    QMutex mutex;
    QList<quint32> answered; // supply reads: one reply each
    QList<quint32> unanswered; // reads and raw reads of a silent device: one failure each
    QList<quint32> pings; // fixture pings: one ping reply each
    int multiByteReads = 0; // fixture reads, reported under a later number
    int refused = 0; // operations that returned 0
};

// Final results by sequence number, recorded in the emitting thread.
struct Results
{
    QMutex mutex;
    QHash<quint32, int> replies;
    QHash<quint32, int> failures;
    QHash<quint32, int> pingReplies;
    int multiByteReplies = 0;
    // Atomic because the handlers raise it without holding the mutex.
    std::atomic<int> emittedUnderLock{0};
};

} // namespace

class tst_ReadConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void manyThreadsWhileRepliesAndTimeoutsArrive();

private:
    VexaReadInterface *m_read = nullptr;
    testnet::SimulatorClient m_sim;
};

void tst_ReadConcurrency::initTestCase()
{
    QString why;
    // A skip here also skips the test function, so a machine without the test network reports no
    // failure.
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    m_read = VexaReadInterface::getInstance();
}

void tst_ReadConcurrency::manyThreadsWhileRepliesAndTimeoutsArrive()
{
    QVERIFY(m_sim.clearFaults());
    // Silences gets to the controller's address alone; the supplies still answer, and both the
    // reads and the raw reads of the controller have to time out.
    QVERIFY(m_sim.addFault(rule(QStringLiteral("silence"),
                                {{QStringLiteral("type"), MSG_GET}, {QStringLiteral("device"), controllerIp()}}))
            > 0);
    Results results;
    // Counts instead of setting a flag, so that a second result for the same number stays visible.
    const auto record = [&](QHash<quint32, int> &table, quint32 sequence) {
        if (VexaReadInterface::holdsTableLock())
            ++results.emittedUnderLock;
        QMutexLocker locker(&results.mutex);
        ++table[sequence];
    };
    QList<QMetaObject::Connection> connections;
    connections << connect(
        m_read, &VexaReadInterface::signalReadReply, this,
        [&](quint32 sequence, QString, QString, QString name) {
            // 0 is what a refused request returns, so it can't identify a noted one.
            if (sequence == 0)
                return;
            record(results.replies, sequence);
            // Counted by name, since the number returned by the read is not the one in the reply.
            if (name == DMX_OFFSET) {
                QMutexLocker locker(&results.mutex);
                ++results.multiByteReplies;
            }
        },
        Qt::DirectConnection);
    connections << connect(
        m_read, &VexaReadInterface::signalReadFailed, this,
        [&](quint32 sequence) { record(results.failures, sequence); }, Qt::DirectConnection);
    connections << connect(
        m_read, &VexaReadInterface::signalPingReply, this,
        [&](quint32 sequence) { record(results.pingReplies, sequence); }, Qt::DirectConnection);
    connections << connect(
        m_read, &VexaReadInterface::signalRawReadReply, this,
        [&](quint32) {
            if (VexaReadInterface::holdsTableLock())
                ++results.emittedUnderLock;
        },
        Qt::DirectConnection);

    Asked asked;
    // The request is an argument, so it has already returned when the mutex is taken; the workers'
    // calls can overlap instead of queuing here.
    const auto note = [&](QList<quint32> &list, quint32 sequence) {
        QMutexLocker locker(&asked.mutex);
        if (sequence == 0)
            ++asked.refused;
        else
            list.append(sequence);
    };
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back(QThread::create([&] {
            for (int round = 0; round < ROUNDS; ++round) {
                note(asked.answered, m_read->read(supplyAIp(), SUPPLY_A, PORT_COUNT));
                note(asked.unanswered, m_read->read(controllerIp(), CONTROLLER, PORT_COUNT));
                note(asked.unanswered, m_read->readFromAddress(controllerIp(), CONTROLLER, 80, {}));
                note(asked.pings, m_read->ping(supplyAIp(), FIXTURE_1));
                const quint32 multiByte = m_read->read(supplyAIp(), FIXTURE_1, DMX_OFFSET);
                QMutexLocker locker(&asked.mutex);
                multiByte == 0 ? ++asked.refused : ++asked.multiByteReads;
            }
        }));
        workers.back()->start();
    }
    // The main thread handles replies and time-outs meanwhile.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Polled rather than joined: a blocking wait would stop the main thread's event loop,
            // which has to keep running meanwhile.
            for (const auto &worker : workers) {
                if (!worker->isFinished())
                    return false;
            }
            return true;
        },
        60000));
    // Deletes the threads, which must have finished by now: destroying a running QThread aborts
    // the program.
    workers.clear();
    QCOMPARE(asked.refused, 0);

    const auto ended = [&] {
        QMutexLocker locker(&results.mutex);
        // Either outcome ends the wait, so a read that wrongly failed is reported by the
        // comparisons below and not as a time-out.
        for (quint32 sequence : std::as_const(asked.answered))
            if (!results.replies.contains(sequence) && !results.failures.contains(sequence))
                return false;
        for (quint32 sequence : std::as_const(asked.unanswered))
            if (!results.failures.contains(sequence))
                return false;
        for (quint32 sequence : std::as_const(asked.pings))
            if (!results.pingReplies.contains(sequence))
                return false;
        return results.multiByteReplies >= asked.multiByteReads;
    };
    QVERIFY(QTest::qWaitFor(ended, 30000));
    QTest::qWait(600); // time for any second, wrong result

    // The comparisons below read the results without the mutex, so no handler may still write to
    // them.
    for (const auto &connection : std::as_const(connections))
        disconnect(connection);
    QCOMPARE(asked.answered.size(), THREADS * ROUNDS);
    for (quint32 sequence : std::as_const(asked.answered)) {
        QCOMPARE(results.replies.value(sequence), 1);
        QCOMPARE(results.failures.value(sequence), 0);
    }
    for (quint32 sequence : std::as_const(asked.unanswered)) {
        QCOMPARE(results.failures.value(sequence), 1);
        QCOMPARE(results.replies.value(sequence), 0);
    }
    for (quint32 sequence : std::as_const(asked.pings))
        QCOMPARE(results.pingReplies.value(sequence), 1);
    QCOMPARE(results.multiByteReplies, asked.multiByteReads);
    // A read of a silent device is asked four times, a raw read once.
    QCOMPARE(m_sim
                 .log({{QStringLiteral("type"), MSG_GET},
                       {QStringLiteral("dst"), controllerIp()},
                       {QStringLiteral("port"), 6038}})
                 .size(),
             THREADS * ROUNDS * 5);

    QCOMPARE(results.emittedUnderLock.load(), 0);
}

QTEST_GUILESS_MAIN(tst_ReadConcurrency)
#include "tst_readconcurrency.moc"
