/*
 * Checks a one-shot timer that carries a pending request with its sequence number, message, serial
 * number, property token and retry counter. Each test builds its own timer without a parent, so
 * the tests share no state. The first starts the timer and lets the event loop run until it fires;
 * the others leave it stopped and only read the stored values back. The retry test takes its steps
 * from data rows: construct, set if asked, count down, compare.
 */
#include "access/VexaTimer.h"

#include <QSignalSpy>
#include <QTest>

class tst_VexaTimer : public QObject
{
    Q_OBJECT

private slots:
    void firesOnceWithItsSequenceNumber();
    void retryCounter_data();
    void retryCounter();
    void keepsItsOwnCopies();
};

void tst_VexaTimer::firesOnceWithItsSequenceNumber()
{
    VexaTimer timer(QStringLiteral("10.1.2.3"), 4711, QByteArray("req"), QStringLiteral("7E200001"), 64, 250, 0, false,
                    nullptr);
    QVERIFY(timer.isSingleShot());
    QCOMPARE(timer.interval(), 250);
    QVERIFY(!timer.isActive());

    QSignalSpy spy(&timer, &VexaTimer::timeout);
    timer.start();
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    // The signal's first argument is the sequence number given to the constructor, by which a
    // receiver can tell which request has run out.
    QCOMPARE(spy.first().value(0).toUInt(), 4711u);
    QVERIFY(!timer.isActive());
    // Not again until started again.
    QTest::qWait(400);
    QCOMPARE(spy.count(), 1);
    timer.start();
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 2);
}

void tst_VexaTimer::retryCounter_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("setTo"); // -1: not set
    QTest::addColumn<int>("decrements");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("hasRetries");

    QTest::newRow("zero stays zero") << 0 << -1 << 1 << 0 << false;
    QTest::newRow("one left") << 2 << -1 << 1 << 1 << true;
    QTest::newRow("set to three") << 0 << 3 << 0 << 3 << true;
    QTest::newRow("three used up") << 0 << 3 << 3 << 0 << false;
    // Shows that the counter stops at zero: it is a quint8, so a plain 3 - 5 would wrap to 254 and
    // hasRetries() would stay true.
    QTest::newRow("more decrements than retries") << 0 << 3 << 5 << 0 << false;
}

void tst_VexaTimer::retryCounter()
{
    QFETCH(int, initial);
    QFETCH(int, setTo);
    QFETCH(int, decrements);
    QFETCH(int, expected);
    QFETCH(bool, hasRetries);

    VexaTimer timer(QStringLiteral("10.1.2.3"), 1, {}, {}, 0, 250, quint8(initial), false, nullptr);
    if (setTo >= 0)
        timer.setRetriesLeft(quint8(setTo));
    for (int i = 0; i < decrements; ++i)
        timer.decrementRetries();
    QCOMPARE(int(timer.getRetriesLeft()), expected);
    QCOMPARE(timer.hasRetries(), hasRetries);
}

void tst_VexaTimer::keepsItsOwnCopies()
{
    QByteArray message = QByteArray::fromHex("0401dc4a01000302");
    QString address = QStringLiteral("10.0.0.7");
    QString serial = QStringLiteral("7E200001");
    VexaTimer timer(address, 9, message, serial, 0x0060, 1000, 0, false, nullptr);
    // The originals are changed after construction, so a timer that kept references to them would
    // fail the comparisons below.
    message[0] = 'X';
    address.append(QLatin1Char('9'));
    serial.clear();
    QCOMPARE(timer.getMessage(), QByteArray::fromHex("0401dc4a01000302"));
    QCOMPARE(timer.getIpAddress(), QStringLiteral("10.0.0.7"));
    QCOMPARE(timer.getSerialNumber(), QStringLiteral("7E200001"));
    QCOMPARE(timer.getPropertyToken(), quint16(0x0060));
    QCOMPARE(timer.interval(), 1000);
    QVERIFY(!timer.isWrite());
}

QTEST_GUILESS_MAIN(tst_VexaTimer)
#include "tst_vexatimer.moc"
