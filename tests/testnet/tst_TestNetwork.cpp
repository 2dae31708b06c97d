// The test network and the simulator themselves, through a plain UDP socket:
// the environment handed to tests, discovery replies laid out by hand, and
// each scripted fault. Later tests rely on these behaving as written here.

#include "testnet/SimulatorClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {

// One received datagram with its sender. type() and seq() read the little-endian header fields at
// offsets 6 and 8, and return 0 for a datagram too short to hold them, so a truncated reply can be
// inspected without reading past its end.
struct Reply
{
    QByteArray data;
    QString sender;
    quint16 port = 0;
    quint16 type() const { return data.size() >= 8 ? qFromLittleEndian<quint16>(data.constData() + 6) : 0; }
    quint32 seq() const { return data.size() >= 12 ? qFromLittleEndian<quint32>(data.constData() + 8) : 0; }
};

// Builds a 16-byte request: 8 fixed bytes, 4 of sequence, 4 of address. The sequence goes out low
// byte first, so discovery(0x11223344) carries 44 33 22 11 at offset 8, where Reply::seq() looks
// for it in the answer.
QByteArray discovery(quint32 sequence)
{
    // magic 04 01 DC 4A, version 1, type 0x0001, sequence, temporary address 10.255.255.255
    QByteArray out = QByteArray::fromHex("0401DC4A01000100");
    QByteArray seq(4, '\0');
    qToLittleEndian<quint32>(sequence, seq.data());
    return out + seq + QByteArray::fromHex("0AFFFFFF");
}

} // namespace

class tst_TestNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void environment();
    void discoveryReplies();
    void faults_data();
    void faults();
    void delayedReply();
    void skipAndCount();
    void deviceState();
    void recordsOfUnicastAndBroadcast();

private:
    // Sends one datagram to port 6038 and collects the answers. It returns once the expected
    // number is in and a short extra wait has passed, or after waitMs with whatever came; a failed
    // send gives an empty list.
    QList<Reply> request(const QString &to, const QByteArray &datagram, int expected, int waitMs = 1500);

    testnet::SimulatorClient m_sim;
    QUdpSocket m_socket;
};

void tst_TestNetwork::initTestCase()
{
    // A skip in initTestCase() skips the whole test class, so the functions below may assume the
    // network exists.
    if (!testnet::available())
        QSKIP("needs the test network (run through run-in-testnet.sh)");
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    // Port 0 lets the system choose a free port. Replies come back to it, and
    // recordsOfUnicastAndBroadcast() later filters the wire log by that number.
    QVERIFY(m_socket.bind(QHostAddress(testnet::localIp()), 0));
}

void tst_TestNetwork::init()
{
    // Runs before each test function and before each data row of faults(). Faults go first so that
    // no rule of the previous row acts on the next request; the loop then drops late replies that
    // request() would otherwise count as its own.
    QVERIFY(m_sim.clearFaults());
    QVERIFY(m_sim.clear());
    while (m_socket.hasPendingDatagrams())
        m_socket.receiveDatagram();
}

QList<Reply> tst_TestNetwork::request(const QString &to, const QByteArray &datagram, int expected, int waitMs)
{
    QList<Reply> replies;
    if (m_socket.writeDatagram(datagram, QHostAddress(to), 6038) != datagram.size())
        return replies;
    QElapsedTimer timer;
    timer.start();
    // Stops at the expected count or at the time limit. An expected count of 0 would end the loop
    // at once, so a caller that wants to prove silence passes 1 and a short limit.
    while (timer.elapsed() < waitMs && replies.size() < expected) {
        if (!m_socket.hasPendingDatagrams())
            m_socket.waitForReadyRead(50);
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            replies.append({d.data(), d.senderAddress().toString(), quint16(d.senderPort())});
        }
    }
    // Anything beyond the expected count still arrives shortly.
    if (replies.size() >= expected) {
        // Without this extra wait of up to 100 ms a surplus reply would go unnoticed here and
        // spill into the next request. With it, the callers' exact size checks also catch too many
        // replies.
        m_socket.waitForReadyRead(100);
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            replies.append({d.data(), d.senderAddress().toString(), quint16(d.senderPort())});
        }
    }
    return replies;
}

void tst_TestNetwork::environment()
{
    QCOMPARE(testnet::iface(), QStringLiteral("vexa0"));
    QCOMPARE(testnet::localIp(), QStringLiteral("198.51.100.1"));
    QCOMPARE(testnet::simIps(), (QStringList{"198.51.100.2", "198.51.100.3"}));
    QCOMPARE(testnet::strangerIp(), QStringLiteral("198.51.100.254"));
    QVERIFY(!testnet::scratchDir().isEmpty());
    const QJsonArray devices = m_sim.devices();
    QCOMPARE(devices.size(), 2);
    QCOMPARE(devices.at(0).toObject().value("ip").toString(), testnet::simIp());
}

void tst_TestNetwork::discoveryReplies()
{
    // A single broadcast must bring one reply from each simulated device. Their order is not
    // fixed, so the loop tells them apart by sender address.
    const QList<Reply> replies = request(testnet::broadcast(), discovery(0x11223344), 2);
    QCOMPARE(replies.size(), 2);
    for (const Reply &reply : replies) {
        QCOMPARE(reply.port, quint16(6038));
        QCOMPARE(reply.seq(), 0x11223344u);
        const QByteArray d = reply.data;
        if (reply.sender == testnet::simIp()) {
            // First device: the default PDS-150e, 32-bit reply (type 0x0002, version 1).
            QCOMPARE(d.left(8), QByteArray::fromHex("0401DC4A01000200"));
            QCOMPARE(d.mid(12, 4), QByteArray::fromHex("C6336402")); // 198.51.100.2
            QCOMPARE(d.mid(16, 6), QByteArray::fromHex("025658000002")); // MAC
            QCOMPARE(d.mid(22, 2), QByteArray::fromHex("0100")); // protocol version 1
            QCOMPARE(d.mid(24, 4), QByteArray::fromHex("01001500")); // serial 0x00150001
            QCOMPARE(d.mid(28, 4), QByteArray::fromHex("00000000")); // universe 0
            // The text begins at offset 32 and ends at the first zero byte. Here it is 43
            // characters long, so textEnd is 75 and the whole reply is 75 + 1 + 512 = 588 bytes.
            const int textEnd = int(d.indexOf('\0', 32));
            QCOMPARE(d.mid(32, textEnd - 32), QByteArray("M:Orvane\r\nD:PDS-150e\r\n#:SFT-000150\r\nV:1.0.0"));
            QCOMPARE(d.size(), textEnd + 1 + 512);
            QCOMPARE(d.mid(textEnd + 1, 12), QByteArray("Sim device 1"));
        } else {
            // Second device: a Vexa Node 4 with a 64-bit serial, reply 0x000F version 3.
            QCOMPARE(reply.sender, testnet::simIps().value(1));
            QCOMPARE(d.left(8), QByteArray::fromHex("0401DC4A03000F00"));
            QCOMPARE(d.mid(12, 4), QByteArray::fromHex("C6336403"));
            // The serial takes 8 bytes here instead of 4, which moves the universe from offset 28
            // to offset 32.
            QCOMPARE(d.mid(24, 8), QByteArray::fromHex("02000003515A0000")); // 0x5A5103000002
            QCOMPARE(d.mid(32, 4), QByteArray::fromHex("01000000")); // universe 1
        }
    }
}

// Each row is one fault rule with the outcome of a single discovery request to the first device:
// number of replies, their sender, the shift of the sequence number, and the total size where the
// fault changes it.
void tst_TestNetwork::faults_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<int>("replies");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<qint64>("seqDelta");
    QTest::addColumn<int>("size"); // -1: unchanged

    const QString sim = testnet::simIp();
    QTest::newRow("silence") << QJsonObject{{"action", "silence"}} << 0 << sim << qint64(0) << -1;
    QTest::newRow("duplicate") << QJsonObject{{"action", "duplicate"}, {"copies", 3}} << 3 << sim << qint64(0) << -1;
    QTest::newRow("wrong sequence") << QJsonObject{{"action", "wrong_seq"}} << 1 << sim << qint64(1) << -1;
    QTest::newRow("wrong sender") << QJsonObject{{"action", "wrong_sender"}} << 1 << testnet::strangerIp() << qint64(0)
                                  << -1;
    // Twenty bytes still include the sequence at offsets 8 to 11, so the sequence check in
    // faults() holds for the cut reply too.
    QTest::newRow("truncate") << QJsonObject{{"action", "truncate"}, {"length", 20}} << 1 << sim << qint64(0) << 20;
    // The normal reply of this device is 588 bytes, as discoveryReplies() works out; the two
    // appended bytes AA BB make 590.
    QTest::newRow("append") << QJsonObject{{"action", "append"}, {"bytes", "AABB"}} << 1 << sim << qint64(0) << 590;
    QTest::newRow("other message type") << QJsonObject{{"action", "wrong_type"}, {"msg_type", 0x0106}} << 1 << sim
                                        << qint64(0) << -1;
    // This rule and the next one must not match the request: discovery has type 0x0001 and goes to
    // the first device. One ordinary reply shows that the filters are honoured.
    QTest::newRow("only other type matched")
        << QJsonObject{{"action", "silence"}, {"type", 0x0105}} << 1 << sim << qint64(0) << -1;
    QTest::newRow("only other device matched")
        << QJsonObject{{"action", "silence"}, {"device", "198.51.100.3"}} << 1 << sim << qint64(0) << -1;
}

void tst_TestNetwork::faults()
{
    QFETCH(QJsonObject, rule);
    QFETCH(int, replies);
    QFETCH(QString, sender);
    QFETCH(qint64, seqDelta);
    QFETCH(int, size);

    QVERIFY(m_sim.addFault(rule) > 0);
    // For the silence row replies is 0, so 1 is passed to keep request() listening for the full
    // 400 ms; otherwise it would return before a wrong reply could arrive.
    const QList<Reply> got = request(testnet::simIp(), discovery(500), qMax(replies, 1), replies ? 1500 : 400);
    QCOMPARE(got.size(), replies);
    for (const Reply &reply : got) {
        QCOMPARE(reply.sender, sender);
        // The request carries 500, so the wrong-sequence row expects 501 and the others 500.
        QCOMPARE(qint64(reply.seq()), 500 + seqDelta);
        if (size >= 0)
            QCOMPARE(int(reply.data.size()), size);
        if (QTest::currentDataTag() == QByteArray("other message type"))
            QCOMPARE(reply.type(), quint16(0x0106));
    }
}

void tst_TestNetwork::delayedReply()
{
    QVERIFY(m_sim.addFault({{"action", "delay"}, {"delay_ms", 600}}) > 0);
    QElapsedTimer timer;
    timer.start();
    // The limit of 5000 ms lies far above the delay of 600 ms, so a slow machine does not turn a
    // late reply into a missing one. The timer starts before the request is sent.
    const QList<Reply> got = request(testnet::simIp(), discovery(7), 1, 5000);
    QCOMPARE(got.size(), 1);
    // A late reply can come later than asked, never earlier.
    QVERIFY(timer.elapsed() >= 550);
}

void tst_TestNetwork::skipAndCount()
{
    // skip lets the first matching request through and count limits the fault to one use. Requests
    // 1, 2 and 3 are therefore answered, silenced and answered, which leaves seen at 3 and applied
    // at 1.
    const int id = m_sim.addFault({{"action", "silence"}, {"skip", 1}, {"count", 1}});
    QVERIFY(id > 0);
    QCOMPARE(request(testnet::simIp(), discovery(1), 1).size(), 1); // skipped
    QCOMPARE(request(testnet::simIp(), discovery(2), 1, 400).size(), 0); // silenced
    QCOMPARE(request(testnet::simIp(), discovery(3), 1).size(), 1); // count used up
    const QJsonObject faults = m_sim.call({{"cmd", "faults"}});
    const QJsonObject state = faults.value("faults").toArray().at(0).toObject();
    QCOMPARE(state.value("seen").toInt(), 3);
    QCOMPARE(state.value("applied").toInt(), 1);
    // An unknown action is refused with a negative id, while accepted rules have ids above 0.
    QVERIFY(m_sim.addFault({{"action", "no such action"}}) < 0);
}

void tst_TestNetwork::deviceState()
{
    QVERIFY(m_sim.setDevice(testnet::simIp(), {{"name", "Renamed"}, {"universe", 9}}));
    const QList<Reply> got = request(testnet::simIp(), discovery(8), 1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].data.mid(28, 4), QByteArray::fromHex("09000000"));
    // The length of 8 includes the zero byte, so the check also fails if the tail of the longer
    // old name were left behind "Renamed".
    QVERIFY(got[0].data.contains(QByteArray("Renamed\0", 8)));
    // Puts back the name and universe that discoveryReplies() compares, since the device keeps
    // changed settings beyond this function.
    QVERIFY(m_sim.setDevice(testnet::simIp(), {{"name", "Sim device 1"}, {"universe", 0}}));
}

void tst_TestNetwork::recordsOfUnicastAndBroadcast()
{
    QVERIFY(m_socket.writeDatagram(discovery(21), QHostAddress(testnet::simIp()), 6038) > 0);
    QVERIFY(m_socket.writeDatagram(discovery(22), QHostAddress(QStringLiteral("255.255.255.255")), 6038) > 0);
    bool timedOut = true;
    // Waits until both requests are recorded, at most 3 seconds. The checks below index got[0] and
    // got[1], so the timeout has to be ruled out first.
    const QList<testnet::SimRecord> got = m_sim.waitFor({{"port", 6038}, {"type", 1}}, 2, 3000, &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(got[0].seq, 21u);
    QCOMPARE(got[0].dst, testnet::simIp());
    QCOMPARE(got[0].local, testnet::simIp());
    QCOMPARE(got[1].seq, 22u);
    QCOMPARE(got[1].dst, QStringLiteral("255.255.255.255"));
    // dst tells what address the sender used, local which socket took the datagram: the device's
    // own address for the unicast request, the wildcard address for the broadcast one.
    QCOMPARE(got[1].local, QStringLiteral("0.0.0.0"));
    QCOMPARE(got[0].sport, m_socket.localPort());
    QVERIFY(got[1].mono >= got[0].mono);
    QCOMPARE(got[0].data, discovery(21));
    // The wire log saw both requests and the three replies.
    const QList<testnet::SimRecord> wire = m_sim.waitFor({{"log", "wire"}, {"dport", int(m_socket.localPort())}}, 3);
    // The filter on this socket's port leaves just the replies: one to the unicast request and two
    // to the broadcast, one from each device.
    QCOMPARE(wire.size(), 3);
    QCOMPARE(wire[0].dir, QStringLiteral("out"));
    QCOMPARE(m_sim.errors(), QStringList());
}

QTEST_GUILESS_MAIN(tst_TestNetwork)
#include "tst_TestNetwork.moc"
