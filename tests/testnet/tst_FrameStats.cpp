// The simulator's light-frame counters (--frame-stats): port-out and plain
// DMX-out frames are counted per address and port, not logged; sequence
// numbers missing from a sender's range and the intervals between frames.
#include "SimulatorClient.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {
constexpr quint32 MAGIC = 0x4ADC0104;

// All fields are written little-endian at fixed offsets: magic at 0, a constant 1 at 4, the type
// at 6 and the sequence number at 8. Both frame builders prepend these 12 bytes, so an offset
// changed here shifts both frame types.
QByteArray header(quint16 type, quint32 seq)
{
    QByteArray out(12, '\0');
    qToLittleEndian<quint32>(MAGIC, out.data());
    qToLittleEndian<quint16>(1, out.data() + 4);
    qToLittleEndian<quint16>(type, out.data() + 6);
    qToLittleEndian<quint32>(seq, out.data() + 8);
    return out;
}

// Universe, port, pad, flags, length, start code, 512 slots.
QByteArray portOut(quint32 seq, quint8 port)
{
    QByteArray body(12 + 512, '\0');
    qToLittleEndian<quint32>(0xFFFFFFFF, body.data());
    body[4] = char(port);
    // The length covers the start code plus the slots, 1 + 512 = 513. Flags, start code and slots
    // stay zero from the fill.
    qToLittleEndian<quint16>(513, body.data() + 8);
    return header(0x0108, seq) + body;
}

// Port, flags, timer, universe, start code, 512 slots.
QByteArray dmxOut(quint32 seq, quint8 startCode)
{
    // The 9 bytes before the slots are port (1), flags (1), timer (2), universe (4) and start code
    // (1), which puts the universe at offset 4 and the start code at 8.
    QByteArray body(9 + 512, '\0');
    qToLittleEndian<quint32>(0xFFFFFFFF, body.data() + 4);
    body[8] = char(startCode);
    return header(0x0101, seq) + body;
}
} // namespace

// Both tests follow the same path: reset the simulator's counters over the control channel, send
// UDP frames to port 6038 from a fresh socket, wait, then read the counters back and compare. The
// counters live in the simulator and outlast a test row, so the reset has to come first.
class tst_FrameStats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void counted_data();
    void counted();
    void intervals();

private:
    QJsonObject stats(bool reset = false);
    testnet::SimulatorClient m_sim;
};

void tst_FrameStats::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so nothing is sent outside the test
    // network.
    if (!testnet::available())
        QSKIP("needs the test network (run through run-in-testnet.sh)");
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    // counted() sends to the second address and intervals() to the first; at(1) needs this check.
    QVERIFY(testnet::simIps().size() >= 2);
}

QJsonObject tst_FrameStats::stats(bool reset)
{
    return m_sim.call({{QStringLiteral("cmd"), QStringLiteral("frame_stats")}, {QStringLiteral("reset"), reset}});
}

// A row's missing count is the size of its sequence range minus the frames sent: 7 to 13 spans 7
// numbers and 5 are sent, so 2 are missing. In 20, 22, 21, 23 the range is full, so reordering
// alone gives 0.
void tst_FrameStats::counted_data()
{
    QTest::addColumn<QString>("kind"); // "port-out" to port 2 of the second supply, "dmx", "special"
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("missing");
    QTest::newRow("port-out in order") << "port-out" << QList<int>{1, 2, 3, 4, 5, 6} << 6 << 0;
    QTest::newRow("port-out, two lost") << "port-out" << QList<int>{7, 8, 10, 12, 13} << 5 << 2;
    QTest::newRow("port-out out of order") << "port-out" << QList<int>{20, 22, 21, 23} << 4 << 0;
    QTest::newRow("dmx-out") << "dmx" << QList<int>{30, 31, 33} << 3 << 1;
    QTest::newRow("special start code") << "special" << QList<int>{40, 41} << 0 << 0;
}

void tst_FrameStats::counted()
{
    QFETCH(QString, kind);
    QFETCH(QList<int>, sequence);
    QFETCH(int, count);
    QFETCH(int, missing);
    QVERIFY(stats(true).value(QStringLiteral("ok")).toBool());
    // Taken before the first send, so the log query at the end sees only this row's datagrams.
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});

    const QString target = testnet::simIps().at(1);
    QUdpSocket socket;
    // Port 0 lets the system pick a free port; the sender key below is built from the port it
    // chose.
    QVERIFY(socket.bind(QHostAddress(testnet::localIp()), 0));
    for (int seq : sequence) {
        const QByteArray datagram = kind == QLatin1String("port-out") ? portOut(quint32(seq), 2)
                                    : kind == QLatin1String("dmx")    ? dmxOut(quint32(seq), 0)
                                                                      : dmxOut(quint32(seq), 0xCC);
        QCOMPARE(socket.writeDatagram(datagram, QHostAddress(target), 6038), qint64(datagram.size()));
        QTest::qWait(5);
    }
    QTest::qWait(300);

    const QJsonObject result = stats();
    QCOMPARE(result.value(QStringLiteral("frames")).toInt(), count);
    // A datagram dropped on arrival would also show up as a missing sequence number, so drops are
    // ruled out before that figure is compared.
    QCOMPARE(result.value(QStringLiteral("kernel_drops")).toInt(), 0);
    const QString key = target + (kind == QLatin1String("port-out") ? QStringLiteral("/2") : QStringLiteral("/dmx"));
    const QJsonObject port = result.value(QStringLiteral("ports")).toObject().value(key).toObject();
    // For the special row, an absent entry reads as 0 through the JSON defaults, which is what the
    // row expects.
    QCOMPARE(port.value(QStringLiteral("count")).toInt(), count);
    const QString sender = testnet::localIp() + QLatin1Char(':') + QString::number(socket.localPort());
    const QJsonObject from = result.value(QStringLiteral("senders")).toObject().value(sender).toObject();
    QCOMPARE(from.value(QStringLiteral("missing")).toInt(), missing);

    // Counted frames stay out of the recv log; other start codes go there.
    const QList<testnet::SimRecord> logged =
        m_sim.log({{QStringLiteral("since"), mark.value(QStringLiteral("recv_next"))},
                   {QStringLiteral("type"), QJsonArray{0x0101, 0x0108}}});
    QCOMPARE(int(logged.size()), kind == QLatin1String("special") ? int(sequence.size()) : 0);
}

void tst_FrameStats::intervals()
{
    // Frames every 20 ms from a paced loop: the median interval is near 20 ms
    // whatever the load, and the figures are ordered.
    QVERIFY(stats(true).value(QStringLiteral("ok")).toBool());
    const QString target = testnet::simIps().at(0);
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(testnet::localIp()), 0));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 21; ++i) {
        // Each frame waits for its own due time from the common start, frame 20 for 400 ms, so one
        // late frame doesn't push back those after it.
        while (clock.elapsed() < i * 20)
            QTest::qSleep(1);
        const QByteArray datagram = portOut(quint32(100 + i), 1);
        QCOMPARE(socket.writeDatagram(datagram, QHostAddress(target), 6038), qint64(datagram.size()));
    }
    QTest::qWait(300);
    const QJsonObject port = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("frame_stats")},
                                         {QStringLiteral("histogram"), true}})
                                 .value(QStringLiteral("ports"))
                                 .toObject()
                                 .value(target + QStringLiteral("/1"))
                                 .toObject();
    QCOMPARE(port.value(QStringLiteral("count")).toInt(), 21);
    // 21 frames have 20 gaps between them.
    QCOMPARE(port.value(QStringLiteral("intervals")).toInt(), 20);
    const double p50 = port.value(QStringLiteral("p50_ms")).toDouble();
    const double p99 = port.value(QStringLiteral("p99_ms")).toDouble();
    const double max = port.value(QStringLiteral("max_ms")).toDouble();
    QVERIFY2(p50 > 10 && p50 < 30, qPrintable(QString::number(p50)));
    QVERIFY(port.value(QStringLiteral("min_ms")).toDouble() <= p50);
    // p99 may exceed the maximum by up to 0.05 ms.
    QVERIFY(p50 <= p99 && p99 <= max + 0.05);
    int binned = 0;
    const QJsonObject histogram = port.value(QStringLiteral("histogram")).toObject();
    for (auto it = histogram.begin(); it != histogram.end(); ++it)
        binned += it.value().toInt();
    // The bins must add up to the interval count, so no interval is lost from the histogram or
    // counted twice.
    QCOMPARE(binned, 20);
}

QTEST_MAIN(tst_FrameStats)
#include "tst_FrameStats.moc"
