// The protocol socket classes on their own, on the test's thread, against
// the simulator: bind failures, address text handling, empty datagrams and
// the multicast socket set-up.

#include "network/ArtNetSocket.h"
#include "network/MBWSocket.h"
#include "network/PharosSocket.h"
#include "network/TFTPSocket.h"
#include "network/VexaSocket.h"
#include "network/mDNSSocket.h"

#include "testnet/SimulatorClient.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Holds a UDP port on an address without address sharing, so that the
// sockets' shared binds fail.
class PortHolder
{
public:
    // Neither SO_REUSEADDR nor SO_REUSEPORT is set, and that is the point: a later bind to the
    // same address and port fails even when the later socket asks for sharing. The address must
    // belong to this machine, or the bind here fails.
    PortHolder(const char *address, quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &sa.sin_addr);
        // True only if both steps worked; bind() is not tried on a failed descriptor. The outcome
        // is kept instead of reported because a constructor cannot return it.
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    // Closing the descriptor frees the port, so the next test can bind it again.
    ~PortHolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Tests check this first. Without the port really held, the bind they expect to fail would
    // succeed.
    bool bound() const { return m_bound; }

private:
    int m_fd = -1;
    bool m_bound = false;
};

// Put together from the test network's settings instead of being looked up among the system's
// interfaces.
QNetworkAddressEntry localEntry()
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(testnet::localIp()));
    e.setNetmask(QHostAddress(testnet::netmask()));
    e.setBroadcast(QHostAddress(testnet::broadcast()));
    return e;
}

} // namespace

// Each test makes its own sockets on the stack and hands them a pointer to m_entry, which outlives
// them all. What they send is checked in the simulator's records, what they receive through their
// signals.
class tst_ProtocolSockets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void vexaAddressText_data();
    void vexaAddressText();
    void vexaWritesWholeDatagrams();
    void emptyDatagramIsDelivered();
    void tftpBindRefused();
    void tftpReportsIcmpErrors();
    void mbwBindRefused();
    void artNetWriteChecksTheLength();
    void artNetBindRefused();
    void multicastSetUp();
    void datagramBeforeTheJoin();

private:
    // One connection for the whole run, opened in initTestCase(); init() empties its records
    // between tests.
    testnet::SimulatorClient m_sim;
    QNetworkAddressEntry m_entry;
};

void tst_ProtocolSockets::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network (run through run-in-testnet.sh)");
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    m_entry = localEntry();
}

// Runs before each test function and each data row. Tests look at the first record and at record
// counts, so leftovers of an earlier test would be taken for their own.
void tst_ProtocolSockets::init()
{
    QVERIFY(m_sim.clear());
}

void tst_ProtocolSockets::vexaAddressText_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("arrivesAt");

    const QByteArray sim = testnet::simIp().toLatin1();
    QTest::newRow("plain") << sim << true << testnet::simIp();
    // The length 8 has to be given: the literal starts with a zero byte, and without a length
    // QByteArray would take it as empty. The 8 are the zero byte and the 7 letters of "garbage".
    QTest::newRow("text ends at the zero byte") << sim + QByteArray("\0garbage", 8) << true << testnet::simIp();
    QTest::newRow("not an address") << QByteArray("device") << false << QString();
    QTest::newRow("empty") << QByteArray() << false << QString();
}

void tst_ProtocolSockets::vexaAddressText()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, sent);
    QFETCH(QString, arrivesAt);

    VexaSocket socket(&m_entry);
    socket.initialize();
    QVERIFY(socket.localPort() != 0);
    // Must stand before the send. QtTest also fails the row if the announced message never comes,
    // so this checks that the refusal is logged.
    if (!sent)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VexaSocket write error: "));
    QCOMPARE(socket.sendPacket(address, "payload", 6038), sent);
    if (sent) {
        // value(0) gives a default record when nothing arrived; the comparison then fails instead
        // of reading past the end of the list.
        const QList<testnet::SimRecord> got = m_sim.waitFor({{"port", 6038}}, 1);
        QCOMPARE(got.value(0).dst, arrivesAt);
        QCOMPARE(got.value(0).sport, socket.localPort());
    }
}

void tst_ProtocolSockets::vexaWritesWholeDatagrams()
{
    VexaSocket socket(&m_entry);
    socket.initialize();
    QVERIFY(socket.bindError().isEmpty());
    // Filled with i * 13 modulo 256, so byte 20 is 260 - 256 = 4. As 13 is odd, the values repeat
    // only after 256 bytes, and a cut or shifted frame is noticed.
    QByteArray frame(536, Qt::Uninitialized);
    for (int i = 0; i < frame.size(); ++i)
        frame[i] = char(i * 13);
    QVERIFY(socket.sendPacket(QHostAddress(testnet::simIp()), frame, 6038));
    // A datagram with no payload is valid in UDP. It must count as sent, though zero bytes were
    // written, and it must arrive as a record of its own.
    QVERIFY(socket.sendPacket(QHostAddress(testnet::simIp()), QByteArray(), 6038));
    const QList<testnet::SimRecord> got = m_sim.waitFor({{"port", 6038}}, 2);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).data, frame);
    QCOMPARE(got.at(0).sport, socket.localPort());
    QCOMPARE(got.at(1).data, QByteArray());
    QVERIFY(socket.sendBroadcastPacket(frame));
    QCOMPARE(m_sim.waitFor({{"port", 6038}, {"dst", testnet::broadcast()}}, 1).value(0).data, frame);
    // More than a UDP datagram can carry: refused and logged.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^VexaSocket write error: \\d+ .+"));
    // Over IPv4 the limit is 65507 bytes: 65535 less 20 for the IP header and 8 for the UDP
    // header.
    QVERIFY(!socket.sendPacket(QHostAddress(testnet::simIp()), QByteArray(70000, 'x'), 6038));
}

void tst_ProtocolSockets::emptyDatagramIsDelivered()
{
    VexaSocket socket(&m_entry);
    socket.initialize();
    QSignalSpy spy(&socket, &VexaSocket::messageReceived);
    // The empty datagram goes first on purpose. A reader that took size 0 for "nothing pending"
    // would leave it in the queue, and "second" would not come through either.
    QVERIFY(m_sim.send(testnet::simIp(), 6038, testnet::localIp(), socket.localPort(), QByteArray()));
    QVERIFY(m_sim.send(testnet::simIp(), 6038, testnet::localIp(), socket.localPort(), "second"));
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
    QCOMPARE(spy.at(1).at(0).toByteArray(), QByteArray("second"));
}

void tst_ProtocolSockets::tftpBindRefused()
{
    // The address is held before the socket is initialized, so initialize() meets a taken port.
    PortHolder holder("198.51.100.1", 69);
    QVERIFY(holder.bound());
    TFTPSocket socket(&m_entry);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^TFTPSocket failed to bind to port: .+"));
    socket.initialize();
    QSignalSpy spy(&socket, &TFTPSocket::messageReceived);

    // Sending still works, through a port the system chose.
    QVERIFY(socket.sendPacket(testnet::simIp().toLatin1(), "wrq", 69));
    const QList<testnet::SimRecord> got = m_sim.waitFor({{"port", 69}}, 1);
    QCOMPARE(got.value(0).data, QByteArray("wrq"));
    // The bind failed, so the datagram left from another port; the answer below is sent to that
    // port.
    QVERIFY(got.value(0).sport != 69);
    // What arrives is not delivered.
    QVERIFY(m_sim.send(testnet::simIp(), 69, testnet::localIp(), got.value(0).sport, "ack"));
    // Time in which a wrongly delivered answer would reach the spy.
    QTest::qWait(300);
    QCOMPARE(spy.size(), 0);
}

void tst_ProtocolSockets::tftpReportsIcmpErrors()
{
    // A datagram to a port where nothing listens draws ICMP port
    // unreachable, which the socket reports with its destination; the send
    // that follows before it is read still goes, and datagrams are still
    // delivered after a wake-up that brought only the error.
    TFTPSocket socket(&m_entry);
    socket.initialize();
    QSignalSpy errors(&socket, &TFTPSocket::unreachable);
    QSignalSpy received(&socket, &TFTPSocket::messageReceived);
    // Any port will do on which the simulator does not listen.
    constexpr quint16 closed = 40123;
    QVERIFY(socket.sendPacket(testnet::simIp().toLatin1(), "first", closed));
    // qSleep() does not run the event loop, unlike qWait(), so the error stays pending on the
    // socket. On Linux a pending error is handed to the next call on the socket, here the second
    // send, which must go out all the same.
    QTest::qSleep(300); // the error arrives, unread
    QVERIFY(socket.sendPacket(testnet::simIp().toLatin1(), "second", closed));
    // One report for each datagram, the one that was pending during the second send included.
    QTRY_COMPARE(errors.size(), 2);
    for (const QList<QVariant> &error : errors) {
        QCOMPARE(error.at(0).toString(), testnet::simIp());
        QCOMPARE(error.at(1).value<quint16>(), closed);
        QVERIFY(error.at(2).toBool());
        QCOMPARE(error.at(3).toString(), QStringLiteral("ICMP port unreachable from ") + testnet::simIp());
    }
    // Both datagrams were seen on the wire: the second send did not just return true.
    QCOMPARE(m_sim.log({{"log", "wire"}, {"dport", int(closed)}}).size(), 2);
    QVERIFY(m_sim.send(testnet::simIp(), 69, testnet::localIp(), 69, "ack"));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("ack"));
}

void tst_ProtocolSockets::mbwBindRefused()
{
    {
        // The inner scope ends this socket and frees port 8081; otherwise the holder below could
        // not take it.
        MBWSocket socket(&m_entry);
        socket.initialize();
        QVERIFY(socket.isBound());
        // An output argument that receives the address the broadcast goes to.
        QString used;
        QVERIFY(socket.sendBroadcastPacket("query", used));
        QCOMPARE(used, testnet::broadcast());
    }
    PortHolder holder("198.51.100.1", 8081);
    QVERIFY(holder.bound());
    MBWSocket socket(&m_entry);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^MBW socket failed to bind: .+"));
    socket.initialize();
    QVERIFY(!socket.isBound());
    QString used;
    // Unlike the TFTP socket, this one refuses to send when it is not bound. The address used is
    // still filled in.
    QVERIFY(!socket.sendBroadcastPacket("query", used));
    QCOMPARE(used, testnet::broadcast());
    // Gives a datagram that went out after all the time to reach the simulator before they are
    // counted.
    QTest::qWait(200);
    QCOMPARE(m_sim.log({{"port", 6775}}).size(), 1); // only the first socket's
}

void tst_ProtocolSockets::artNetWriteChecksTheLength()
{
    ArtNetSocket socket(&m_entry);
    socket.initialize();
    QVERIFY(socket.isBound());
    QVERIFY(socket.sendPacket(testnet::simIp().toLatin1(), "ArtPoll"));
    // The source port is the Art-Net port too, so the datagram left through the bound socket.
    QCOMPARE(m_sim.waitFor({{"port", 6454}}, 1).value(0).sport, quint16(6454));
    // More than a UDP datagram can carry: nothing written.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ArtNet Socket write error: \\d+ .+"));
    QVERIFY(!socket.sendPacket(testnet::simIp().toLatin1(), QByteArray(70000, 'x')));
    // The refused oversized send leaves the socket usable.
    QVERIFY(socket.sendBroadcastPacket("ArtPoll"));
    QCOMPARE(m_sim.waitFor({{"port", 6454}, {"dst", testnet::broadcast()}}, 1).size(), 1);
}

void tst_ProtocolSockets::artNetBindRefused()
{
    PortHolder holder("198.51.100.1", 6454);
    QVERIFY(holder.bound());
    ArtNetSocket socket(&m_entry);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Art-Net socket failed to bind: .+"));
    socket.initialize();
    QVERIFY(!socket.isBound());
    // Without its port the socket sends neither unicast nor broadcast; there is no fallback to
    // another port as with TFTP.
    QVERIFY(!socket.sendPacket(testnet::simIp().toLatin1(), "poll"));
    QVERIFY(!socket.sendBroadcastPacket("poll"));
}

void tst_ProtocolSockets::multicastSetUp()
{
    // lo is a loopback interface and gets no sockets; vexa0 gets one pair.
    PharosSocket pharos(&m_entry);
    pharos.initialize();
    // Of the two interfaces only vexa0 counts, hence one write socket.
    QCOMPARE(pharos.writeSocketCount(), 1);
    QVERIFY(pharos.hasOwnSendSocket());

    // An object made for an address of no usable interface keeps its spare socket.
    QHostAddress elsewhere(QStringLiteral("192.0.2.77"));
    PharosSocket stranger(elsewhere);
    // The address belongs to no interface here, so initialize() finds nothing to make a write
    // socket for. The one counted is the spare, and it still sends unicast.
    stranger.initialize();
    QCOMPARE(stranger.writeSocketCount(), 1);
    QVERIFY(!stranger.hasOwnSendSocket());
    QVERIFY(stranger.sendPacket(testnet::simIp().toUtf8(), "unicast", 38007));
    QList<testnet::SimRecord> got = m_sim.waitFor({{"port", 38007}, {"dst", testnet::simIp()}}, 1);
    QVERIFY(got.value(0).sport != 38007);

    // The own write socket sends from port 38007.
    QVERIFY(pharos.sendPacket(testnet::simIp().toUtf8(), "unicast", 38007));
    // Filtered by source port as well: the datagram sent by `stranger` to the same port is still
    // in the log and would otherwise match first.
    got = m_sim.waitFor({{"port", 38007}, {"sport", 38007}}, 1);
    QCOMPARE(got.value(0).src, testnet::localIp());

    // Joined, a zero-length datagram to the group is emitted as an empty one.
    QSignalSpy spy(&pharos, &PharosSocket::messageReceived);
    pharos.joinMultiCast();
    QVERIFY(m_sim.send(testnet::simIp(), 38007, QStringLiteral("239.192.38.7"), 38007, QByteArray()));
    // At least one, not exactly one: other datagrams for this port may arrive as well.
    QTRY_VERIFY(spy.size() >= 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray());
    QCOMPARE(spy.at(0).at(1).toString(), testnet::simIp());

    mDNSSocket mdns(&m_entry);
    mdns.initializeSocket();
    QCOMPARE(mdns.writeSocketCount(), 1);
    QVERIFY(mdns.sendBroadcastPacket("question"));
    got = m_sim.waitFor({{"log", "wire"}, {"dir", "in"}, {"dst", "224.0.0.251"}}, 1);
    // mDNS queries are sent from port 5353; responders treat a query from another port as one from
    // a simple resolver and answer it differently.
    QCOMPARE(got.value(0).sport, quint16(5353));
}

// A broadcast to the port reaches the read socket before it joins the group;
// unread, it would keep the socket from ever signalling again.
void tst_ProtocolSockets::datagramBeforeTheJoin()
{
    PharosSocket pharos(&m_entry);
    pharos.initialize();
    QSignalSpy spy(&pharos, &PharosSocket::messageReceived);
    QVERIFY(m_sim.send(testnet::simIp(), 38007, testnet::broadcast(), 38007, QByteArray("early")));
    // The event loop runs, yet nothing may be emitted: delivery begins with joinMultiCast(), not
    // with initialize().
    QTest::qWait(300);
    QCOMPARE(spy.size(), 0);

    pharos.joinMultiCast();
    QVERIFY(m_sim.send(testnet::simIp(), 38007, QStringLiteral("239.192.38.7"), 38007, QByteArray("joined")));
    // The early datagram is handed over after the join and before the later one, so order is kept
    // and nothing is lost.
    QTRY_VERIFY(spy.size() >= 2);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray("early"));
    QCOMPARE(spy.at(1).at(0).toByteArray(), QByteArray("joined"));
}

QTEST_GUILESS_MAIN(tst_ProtocolSockets)
#include "tst_ProtocolSockets.moc"
