#include "dictionary/ZQUtilities.h"
#include "protocol/RDMMsg.h"

#include <QtTest>

#include <algorithm>
#include <thread>
#include <vector>

// The request sequence number and the RDM transaction number are shared by
// every thread of the process.
class tst_ProtocolCounters : public QObject
{
    Q_OBJECT

private slots:
    // Must run first: it counts from the start of the process.
    void transactionNumberWraps();
    void transactionNumbersFromManyThreads();
    void sequenceNumbersFromManyThreads();
};

void tst_ProtocolCounters::transactionNumberWraps()
{
    for (int i = 0; i < 256; ++i) {
        const RDMMsg message;
        QCOMPARE(int(message.getTransactionNumber()), i);
    }
    // Field constructor draws from the same counter; the 257th message has 0.
    const RDMMsg next("5A5100005357", "5A51A0000001", RDMMsg::GET_COMMAND, 0x00F0, {}, 1);
    QCOMPARE(int(next.getTransactionNumber()), 0);
    // Parsing bytes takes no number.
    const RDMMsg parsed(next.serialize());
    QCOMPARE(int(RDMMsg().getTransactionNumber()), 1);
    QCOMPARE(int(parsed.getTransactionNumber()), 0);
}

void tst_ProtocolCounters::transactionNumbersFromManyThreads()
{
    constexpr int threadCount = 8;
    constexpr int perThread = 256 * 64;
    std::vector<std::vector<int>> histograms(threadCount, std::vector<int>(256, 0));
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&histograms, t] {
            for (int i = 0; i < perThread; ++i)
                ++histograms[size_t(t)][RDMMsg().getTransactionNumber()];
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Every number is handed out equally often: no increment was lost.
    for (int value = 0; value < 256; ++value) {
        int total = 0;
        for (const auto &histogram : histograms)
            total += histogram[size_t(value)];
        QCOMPARE(total, threadCount * perThread / 256);
    }
}

void tst_ProtocolCounters::sequenceNumbersFromManyThreads()
{
    constexpr int threadCount = 8;
    constexpr int perThread = 20000;
    ZQUtilities *utilities = ZQUtilities::getInstance();
    std::vector<std::vector<quint32>> numbers(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&numbers, utilities, t] {
            numbers[size_t(t)].reserve(perThread);
            for (int i = 0; i < perThread; ++i)
                numbers[size_t(t)].push_back(utilities->getSequenceNumber());
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::vector<quint32> all;
    for (const auto &list : numbers)
        all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    // Distinct and without gaps.
    QVERIFY(std::adjacent_find(all.begin(), all.end()) == all.end());
    QCOMPARE(quint64(all.back() - all.front()), quint64(all.size() - 1));
}

QTEST_GUILESS_MAIN(tst_ProtocolCounters)
#include "tst_protocolcounters.moc"
