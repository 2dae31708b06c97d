// NetworkManager on the system's interfaces, inside the test network:
// program namespace with lo and vexa0 (198.51.100.1/24), simulator at
// 198.51.100.2 and .3 (two devices).

#include "network/AnswerChain.h"
#include "network/ArtNetSocket.h"
#include "network/MBWSocket.h"
#include "network/NetworkManager.h"
#include "network/PharosSocket.h"
#include "network/SACNSocket.h"
#include "network/TFTPSocket.h"
#include "network/VexaSocket.h"
#include "network/mDNSSocket.h"

#include "dictionary/NetworkManagerConstants.h"

#include "network/NetworkTestSupport.h"
#include "testnet/SimulatorClient.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

using testnet::SimRecord;

// Drives the one NetworkManager instance over real sockets and compares what it reports with what
// a simulator logs on the wire, or with the signals that come back. Qt Test runs the slots in the
// order they are declared, each `_data` slot feeding its namesake one row at a time. The manager
// and the simulator connection are shared by the whole run, so a test sees the state its
// predecessors left, apart from the broadcast mode and the simulator's log, which init() resets.
// Socket properties are read on the socket's own thread, because the sockets do not live on the
// test's thread.
class tst_NetworkManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listsTheNamespaceInterface();
    void vexaSocketTakesALargeReceiveBuffer();
    void selectUnknownNicKeepsSelection();
    void broadcastDestination_data();
    void broadcastDestination();
    void unicastRouting_data();
    void unicastRouting();
    void sendsWithoutPath_data();
    void sendsWithoutPath();
    void mbwBroadcast();
    void receivesPerProtocol_data();
    void receivesPerProtocol();
    void discoveryRepliesArriveOnVexaSocket();
    // Must run before any other test selects a valid address, because it first checks that the
    // groups are silent. The earlier call with an unknown address is refused and does not count.
    void multicastGroupsAfterSelection();
    void sendsFromWorkerThreads();
    void batch_data();
    void batch();
    void answerChainAnswersFromTheSocketThread();
    void nicAddressAndSubnet_data();
    void nicAddressAndSubnet();
    void clearedListKeepsSockets();
    // Kept last: the tests above expect exactly one interface and one set of sockets, and this one
    // makes the manager build a second.
    void secondInterfaceGetsItsOwnSet();

private:
    quint16 vexaPort();

    // The instance handed out by getInstance(); it is used here but not deleted.
    NetworkManager *m_manager = nullptr;
    testnet::SimulatorClient m_sim;
};

void tst_NetworkManager::initTestCase()
{
    // QSKIP in initTestCase() skips every test of the class, so the others need no check of their
    // own.
    if (!testnet::available())
        QSKIP("needs the test network (run through run-in-testnet.sh)");
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    m_manager = NetworkManager::getInstance();
    QVERIFY(m_manager);
}

// Qt Test calls this before every test and again before every data row, not once per test
// function.
void tst_NetworkManager::init()
{
    // broadcastDestination() leaves limited mode on after some rows, and the directed broadcasts
    // expected in batch() and mbwBroadcast() follow a known start.
    m_manager->setLimitedBroadcastMode(false);
    // Tests that demand an empty log or an exact count would otherwise see the datagrams of the
    // row before.
    QVERIFY(m_sim.clear());
}

quint16 tst_NetworkManager::vexaPort()
{
    // Yields null when no socket is recorded for the address; the result is then 0, the same value
    // an unbound socket reports.
    VexaSocket *socket = m_manager->m_vexaSockets.value(testnet::localIp());
    return socket ? nettest::onThreadOf(socket, [socket] { return socket->localPort(); }) : 0;
}

// Gives 0 when the file cannot be opened or does not hold a number.
static int procNumber(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed().toInt() : 0;
}

void tst_NetworkManager::vexaSocketTakesALargeReceiveBuffer()
{
    // Hundreds of discovery replies arrive at once; the system caps what a
    // socket may ask for at net.core.rmem_max.
    VexaSocket *socket = m_manager->m_vexaSockets.value(testnet::localIp());
    QVERIFY(socket);
    const int size = nettest::onThreadOf(socket, [socket] { return socket->receiveBufferSize(); });
    const int cap = procNumber(QStringLiteral("/proc/sys/net/core/rmem_max"));
    const int systemDefault = procNumber(QStringLiteral("/proc/sys/net/core/rmem_default"));
    // The bound is the smaller of the wanted size and the cap, but at least the system default.
    // With 1000000 wanted, a cap of 200000 and a default of 150000 it is 200000; with a cap of
    // 4000000 it is 1000000. A larger size passes too, as Linux doubles the requested figure for
    // its own bookkeeping.
    QVERIFY2(size >= std::max(systemDefault, std::min(VexaSocket::RECEIVE_BUFFER_BYTES, cap)),
             qPrintable(QStringLiteral("buffer %1, cap %2, default %3").arg(size).arg(cap).arg(systemDefault)));
}

void tst_NetworkManager::listsTheNamespaceInterface()
{
    // lo carries only 127.0.0.1 and is passed over; vexa0 is recorded and selected.
    const NetworkInterfaceList list = m_manager->getinterfaceList();
    // Compares the whole key list, so an additional recorded interface fails the test just as a
    // missing one does.
    QCOMPARE(list.keys(), QStringList{testnet::localIp()});
    const auto record = list.value(testnet::localIp());
    QCOMPARE(record.size(), 3);
    QCOMPARE(record.value(NIC_KEY_NAME), testnet::iface());
    QCOMPARE(record.value(NIC_KEY_SUB_MASK), testnet::netmask());
    QFile mac(QStringLiteral("/sys/class/net/%1/address").arg(testnet::iface()));
    QVERIFY(mac.open(QIODevice::ReadOnly));
    // Both sides are lowered because only the digits matter, not the case in which each source
    // writes them.
    QCOMPARE(record.value(NIC_KEY_HW_ADDR).toLower(), QString::fromLatin1(mac.readAll().trimmed()).toLower());
    // This test runs first and nothing has called selectNic() yet, so the manager chose this
    // address by itself.
    QCOMPARE(m_manager->getSelectedNicIp(), testnet::localIp());
    QCOMPARE(m_manager->getActiveInterfaceInfo(), list);

    // One set of seven sockets, one thread each, none of them the test's thread.
    QCOMPARE(m_manager->m_threads.size(), size_t(1));
    // A set drops duplicates, so a size of 7 below proves that no two sockets share a thread.
    QSet<QThread *> threads;
    for (QThread *thread : m_manager->m_threads.begin()->second->threads) {
        QVERIFY(thread->isRunning());
        threads.insert(thread);
    }
    QCOMPARE(threads.size(), 7);
    QVERIFY(!threads.contains(QThread::currentThread()));
    // Ties positions to sockets: index 0 of the thread array belongs to the Vexa socket and index
    // 6 to the mDNS one.
    QCOMPARE(m_manager->m_vexaSockets.value(testnet::localIp())->thread(),
             m_manager->m_threads.begin()->second->threads[0]);
    QCOMPARE(m_manager->m_mdnsSockets.value(testnet::localIp())->thread(),
             m_manager->m_threads.begin()->second->threads[6]);
    QVERIFY(vexaPort() != 0);
}

void tst_NetworkManager::selectUnknownNicKeepsSelection()
{
    // Has to come before the call that logs. It also makes the message mandatory: the test fails
    // if this exact text is not printed.
    QTest::ignoreMessage(QtDebugMsg, "Error setting new NIC");
    // The address lies inside vexa0's subnet but belongs to no interface, so a selection must
    // match an interface address exactly and not merely its subnet.
    m_manager->selectNic(QStringLiteral("198.51.100.77"));
    QCOMPARE(m_manager->getSelectedNicIp(), testnet::localIp());
}

void tst_NetworkManager::broadcastDestination_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("expected");

    const QString directed = testnet::broadcast();
    QTest::newRow("empty, directed") << QString() << false << directed;
    QTest::newRow("empty, limited") << QString() << true << QStringLiteral("255.255.255.255");
    QTest::newRow("all ones, directed") << QStringLiteral("255.255.255.255") << false << directed;
    QTest::newRow("all ones, limited") << QStringLiteral("255.255.255.255") << true
                                       << QStringLiteral("255.255.255.255");
    QTest::newRow("own address, directed") << testnet::localIp() << false << directed;
    QTest::newRow("own address, limited") << testnet::localIp() << true << QStringLiteral("255.255.255.255");
}

void tst_NetworkManager::broadcastDestination()
{
    QFETCH(QString, destination);
    QFETCH(bool, limited);
    QFETCH(QString, expected);

    m_manager->setLimitedBroadcastMode(limited);
    const QByteArray datagram = nettest::vexaDatagram(0x0109, 0x01020304, QByteArray(4, '\0'));
    QVERIFY(m_manager->sendpacket(destination, datagram, Protocol::VEXA));

    bool timedOut = true;
    const QList<SimRecord> got = m_sim.waitFor({{"port", 6038}, {"type", 0x0109}}, 1, 3000, &timedOut);
    // Checked before got[0] is touched, since a timeout may leave the list short.
    QVERIFY(!timedOut);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].dst, expected);
    QCOMPARE(got[0].src, testnet::localIp());
    // The source port matters because devices answer to the port a request came from, as
    // discoveryRepliesArriveOnVexaSocket() shows.
    QCOMPARE(got[0].sport, vexaPort());
    QCOMPARE(got[0].data, datagram);
}

// A port of -1 limits a row to the return value of sendpacket(); the simulator is then not
// consulted.
void tst_NetworkManager::unicastRouting_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("port");

    const QString sim = testnet::simIp();
    QTest::newRow("vexa to device") << sim << int(Protocol::VEXA) << true << 6038;
    QTest::newRow("vexa to second device") << testnet::simIps().value(1) << int(Protocol::VEXA) << true << 6038;
    // Written out as an address, the subnet's broadcast is not one of the three broadcast
    // spellings, so it takes the path of any destination inside the subnet.
    QTest::newRow("vexa to subnet broadcast is a unicast")
        << testnet::broadcast() << int(Protocol::VEXA) << true << 6038;
    QTest::newRow("vexa to network address") << QStringLiteral("198.51.100.0") << int(Protocol::VEXA) << true << -1;
    QTest::newRow("sacn to device") << sim << int(Protocol::SACN) << true << 5568;
    QTest::newRow("artnet to device") << sim << int(Protocol::ARTNET) << true << 6454;
    QTest::newRow("pharos to device") << sim << int(Protocol::PHAROS) << true << 38007;
    QTest::newRow("tftp to device") << sim << int(Protocol::TFTP) << true << 69;
    QTest::newRow("mdns to device") << sim << int(Protocol::MDNS) << true << 5353;
    QTest::newRow("off subnet") << QStringLiteral("10.0.0.5") << int(Protocol::VEXA) << false << 6038;
    QTest::newRow("neighbour subnet") << QStringLiteral("198.51.101.2") << int(Protocol::VEXA) << false << 6038;
    QTest::newRow("not an address") << QStringLiteral("device-2") << int(Protocol::VEXA) << false << 6038;
    QTest::newRow("mbw never unicast") << sim << int(Protocol::MBW) << false << 6775;
    QTest::newRow("ip4 has no socket") << sim << int(Protocol::IP4) << false << -1;
    // Casts a number beyond the last protocol, which must be turned down like a protocol without a
    // socket.
    QTest::newRow("value above mdns") << sim << 8 << false << -1;
}

void tst_NetworkManager::unicastRouting()
{
    QFETCH(QString, destination);
    QFETCH(int, protocol);
    QFETCH(bool, sent);
    QFETCH(int, port);

    // The row's tag is part of the payload, so a datagram can be traced to the row that sent it.
    const QByteArray datagram = QByteArray("unicast ") + QTest::currentDataTag();
    QCOMPARE(m_manager->sendpacket(destination, datagram, Protocol(protocol)), sent);
    if (port < 0)
        return;
    if (sent) {
        bool timedOut = true;
        const QList<SimRecord> got = m_sim.waitFor({{"log", "wire"}, {"dport", port}}, 1, 3000, &timedOut);
        QVERIFY(!timedOut);
        QCOMPARE(got[0].dst, destination);
        QCOMPARE(got[0].src, testnet::localIp());
        QCOMPARE(got[0].data, datagram);
    } else {
        // Give a stray datagram time to show up, then look for it.
        QTest::qWait(200);
        // The filter names no port on purpose: a refused send must put nothing on the wire at all,
        // not just nothing on the expected port.
        QVERIFY(m_sim.log({{"log", "wire"}, {"dir", "in"}}).isEmpty());
    }
}

// Broadcasts that sendpacket() must refuse. For MBW the working route is sendbroadcastpacket(),
// tested in mbwBroadcast(); for sACN both the empty string and all ones count as broadcast and
// fail alike.
void tst_NetworkManager::sendsWithoutPath_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("protocol");

    QTest::newRow("tftp broadcast") << QString() << int(Protocol::TFTP);
    QTest::newRow("sacn broadcast") << QString() << int(Protocol::SACN);
    QTest::newRow("sacn to all ones") << QStringLiteral("255.255.255.255") << int(Protocol::SACN);
    QTest::newRow("mbw broadcast") << QString() << int(Protocol::MBW);
    QTest::newRow("ip4 broadcast") << QString() << int(Protocol::IP4);
}

void tst_NetworkManager::sendsWithoutPath()
{
    QFETCH(QString, destination);
    QFETCH(int, protocol);

    QVERIFY(!m_manager->sendpacket(destination, QByteArrayLiteral("nothing"), Protocol(protocol)));
    QTest::qWait(200);
    QVERIFY(m_sim.log({{"log", "wire"}, {"dir", "in"}}).isEmpty());
}

void tst_NetworkManager::mbwBroadcast()
{
    const QByteArray request("mbw discovery");
    // Three refusals, each with one thing wrong: a protocol other than MBW, an empty address, and
    // an address that no interface has.
    QVERIFY(!m_manager->sendbroadcastpacket(testnet::localIp(), request, Protocol::VEXA));
    QVERIFY(!m_manager->sendbroadcastpacket(QString(), request, Protocol::MBW));
    QVERIFY(!m_manager->sendbroadcastpacket(QStringLiteral("198.51.100.9"), request, Protocol::MBW));
    QTest::qWait(100);
    QVERIFY(m_sim.log({{"log", "wire"}, {"dir", "in"}}).isEmpty());

    // The address names the interface to send from, not the destination; the datagram itself goes
    // to that subnet's broadcast address.
    QVERIFY(m_manager->sendbroadcastpacket(testnet::localIp(), request, Protocol::MBW));
    bool timedOut = true;
    const QList<SimRecord> got = m_sim.waitFor({{"port", 6775}}, 1, 3000, &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(got[0].dst, testnet::broadcast());
    QCOMPARE(got[0].src, testnet::localIp());
    // Requests leave from 8081, the same port on which the "mbw answer" row of
    // receivesPerProtocol() delivers its datagram.
    QCOMPARE(got[0].sport, quint16(8081));
    QCOMPARE(got[0].data, request);
}

void tst_NetworkManager::receivesPerProtocol_data()
{
    QTest::addColumn<QString>("dst");
    QTest::addColumn<int>("dport");
    QTest::addColumn<int>("sport");
    QTest::addColumn<QString>("signal");

    const QString own = testnet::localIp();
    QTest::newRow("sacn") << own << 5568 << 5568 << "sacn";
    QTest::newRow("artnet unicast") << own << 6454 << 6454 << "artnet";
    QTest::newRow("artnet broadcast") << testnet::broadcast() << 6454 << 6454 << "artnet";
    QTest::newRow("tftp") << own << 69 << 69 << "tftp";
    QTest::newRow("mbw answer") << own << 8081 << 6775 << "mbw";
    // A destination port of 0 is a placeholder that the test replaces with the Vexa socket's
    // actual port.
    QTest::newRow("vexa reply") << own << 0 << 6038 << "vexa";
}

void tst_NetworkManager::receivesPerProtocol()
{
    QFETCH(QString, dst);
    QFETCH(int, dport);
    QFETCH(int, sport);
    QFETCH(QString, signal);

    QSignalSpy vexa(m_manager, &NetworkManager::messageReceived);
    QSignalSpy sacn(m_manager, &NetworkManager::sacnMessageReceived);
    QSignalSpy artnet(m_manager, &NetworkManager::artNetMessageReceived);
    QSignalSpy tftp(m_manager, &NetworkManager::tftpMessageReceived);
    QSignalSpy mbw(m_manager, &NetworkManager::mbwMessageReceived);
    // Lets a row pick its expected signal by name while the final loop still covers all five.
    const QMap<QString, QSignalSpy *> spies{
        {"vexa", &vexa}, {"sacn", &sacn}, {"artnet", &artnet}, {"tftp", &tftp}, {"mbw", &mbw}};
    if (dport == 0)
        dport = vexaPort();

    // The zero byte in the middle shows that payloads travel by length and not as C strings. For
    // the row "sacn" this is 3 + 4 + 1 + 4 = 12 bytes; cut at the zero it would be 7.
    const QByteArray payload = QByteArray("to ") + QTest::currentDataTag() + QByteArray(1, '\0') + "tail";
    QVERIFY(m_sim.send(testnet::simIp(), quint16(sport), dst, quint16(dport), payload));
    QSignalSpy *expected = spies.value(signal);
    QTRY_COMPARE_WITH_TIMEOUT(expected->size(), 1, 3000);
    // Takes the record out of the spy, so the loop at the end can demand 0 from every spy, the
    // expected one included. A datagram signalled twice would leave one behind.
    const QList<QVariant> args = expected->takeFirst();
    QCOMPARE(args.at(0).toByteArray(), payload);
    QCOMPARE(args.at(1).toString(), testnet::simIp());
    QCOMPARE(args.at(2).value<quint16>(), quint16(sport));
    QTest::qWait(100);
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->size(), 0);
}

void tst_NetworkManager::discoveryRepliesArriveOnVexaSocket()
{
    // A discovery request (type 0x0001, temporary address 10.255.255.255)
    // broadcast; each device answers the sending port with its reply.
    QSignalSpy replies(m_manager, &NetworkManager::messageReceived);
    const QByteArray request = nettest::vexaDatagram(0x0001, 4242, QByteArray::fromHex("0affffff"));
    QVERIFY(m_manager->sendpacket(QString(), request, Protocol::VEXA));
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 2, 3000);
    QStringList senders;
    for (const QList<QVariant> &args : std::as_const(replies)) {
        const QByteArray reply = args.at(0).toByteArray();
        // Guards the raw reads below, which reach up to offset 12 in the reply.
        QVERIFY(reply.size() >= 32);
        QCOMPARE(qFromLittleEndian<quint16>(reply.constData() + 6), quint16(0x0002));
        // The sequence number sits at offset 8 in little-endian order: 4242 is 0x1092, so the
        // bytes are 92 10 00 00.
        QCOMPARE(qFromLittleEndian<quint32>(reply.constData() + 8), 4242u);
        senders << args.at(1).toString();
        QCOMPARE(args.at(2).value<quint16>(), quint16(6038));
    }
    // The two devices may answer in either order, so the senders are sorted before the comparison.
    senders.sort();
    QCOMPARE(senders, testnet::simIps());
}

void tst_NetworkManager::multicastGroupsAfterSelection()
{
    QSignalSpy pharos(m_manager, &NetworkManager::pharosMessageReceived);
    QSignalSpy dns(m_manager, &NetworkManager::dnsMessageReceived);

    // Before any selection call nothing is read from the groups.
    QVERIFY(m_sim.send(testnet::simIp(), 38007, QStringLiteral("239.192.38.7"), 38007, "early"));
    QTest::qWait(300);
    QCOMPARE(pharos.size(), 0);

    // This address is already the selected one, yet the call is not idle: group traffic arrives
    // only after it.
    m_manager->selectNic(testnet::localIp());
    QVERIFY(m_sim.send(testnet::simIp(), 38007, QStringLiteral("239.192.38.7"), 38007, "pharos"));
    QVERIFY(m_sim.send(testnet::simIp(), 5353, QStringLiteral("224.0.0.251"), 5353, "mdns"));
    // Asks for at least one datagram per group rather than exactly one, and waits for both since
    // they come in through different sockets.
    QTRY_VERIFY_WITH_TIMEOUT(pharos.size() >= 1 && dns.size() >= 1, 3000);
    // Comparing the first record also proves that "early" was not delivered late, after the groups
    // were joined.
    QCOMPARE(pharos.first().at(0).toByteArray(), QByteArray("pharos"));
    QCOMPARE(pharos.first().at(1).toString(), testnet::simIp());
    QCOMPARE(dns.first().at(0).toByteArray(), QByteArray("mdns"));

    // Group sends go out through the interface's write socket to the group.
    const qint64 since = m_sim.mark(true);
    // For Pharos and mDNS an empty destination means the multicast group, whereas TFTP and sACN
    // refuse it in sendsWithoutPath().
    QVERIFY(m_manager->sendpacket(QString(), "pharos query", Protocol::PHAROS));
    QVERIFY(m_manager->sendpacket(QString(), "mdns query", Protocol::MDNS));
    bool timedOut = true;
    QList<SimRecord> got = m_sim.waitFor(
        {{"log", "wire"}, {"dir", "in"}, {"dst", "239.192.38.7"}, {"since", double(since)}}, 1, 3000, &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(got[0].src, testnet::localIp());
    QCOMPARE(got[0].sport, quint16(38007));
    QCOMPARE(got[0].dport, quint16(38007));
    QCOMPARE(got[0].data, QByteArray("pharos query"));
    got = m_sim.waitFor({{"log", "wire"}, {"dir", "in"}, {"dst", "224.0.0.251"}, {"since", double(since)}}, 1, 3000,
                        &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(got[0].sport, quint16(5353));
    QCOMPARE(got[0].data, QByteArray("mdns query"));
}

void tst_NetworkManager::sendsFromWorkerThreads()
{
    // Four threads send at once; every datagram arrives once and every
    // result is true.
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    // Workers only count failures, and do so atomically. QVERIFY would not do inside the lambda,
    // as it returns from the enclosing function, which there is the worker and not the test.
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([this, t, &failures] {
            for (int i = 0; i < kEach; ++i) {
                // Gives each datagram its own sequence number: thread 0 uses 0 to 49, thread 3
                // uses 3000 to 3049. The ranges stay apart as long as kEach does not exceed 1000.
                const QByteArray datagram = nettest::vexaDatagram(0x0105, quint32(t * 1000 + i), QByteArray(2, '\0'));
                if (!m_manager->sendpacket(testnet::simIp(), datagram, Protocol::VEXA))
                    ++failures;
            }
        });
    }
    // The workers hold a reference to the local counter, so they must all have ended before it is
    // read or goes out of scope.
    for (std::thread &worker : workers)
        worker.join();
    QCOMPARE(failures.load(), 0);
    bool timedOut = true;
    const QList<SimRecord> got = m_sim.waitFor({{"port", 6038}, {"type", 0x0105}}, kThreads * kEach, 5000, &timedOut);
    QVERIFY(!timedOut);
    QSet<quint32> sequences;
    for (const SimRecord &record : got)
        sequences.insert(record.seq);
    // The set ignores repeats: if one datagram came twice in place of another, fewer than 200
    // numbers would remain.
    QCOMPARE(sequences.size(), kThreads * kEach);
}

// Each digit in the results column is the expected outcome for the datagram at the same index. A
// refused entry must not stop those behind it, so a bad one in the middle of three reads "101".
void tst_NetworkManager::batch_data()
{
    QTest::addColumn<QStringList>("destinations");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("oversized"); // index of a datagram too long for UDP, or -1
    QTest::addColumn<QString>("results"); // one digit per datagram

    const QString a = testnet::simIps().value(0);
    const QString b = testnet::simIps().value(1);
    QTest::newRow("two devices interleaved") << QStringList{a, b, a, b, a} << int(Protocol::VEXA) << -1 << "11111";
    QTest::newRow("broadcasts among unicasts")
        << QStringList{QString(), a, QStringLiteral("255.255.255.255"), testnet::localIp()} << int(Protocol::VEXA) << -1
        << "1111";
    QTest::newRow("off subnet in the middle")
        << QStringList{a, QStringLiteral("10.0.0.5"), b} << int(Protocol::VEXA) << -1 << "101";
    QTest::newRow("not an address first")
        << QStringList{QStringLiteral("device-2"), a, a} << int(Protocol::VEXA) << -1 << "011";
    // Index 1 has a valid destination but 70000 bytes, more than the 65507 a UDP datagram can
    // carry over IPv4, so it is the write and not the routing that fails.
    QTest::newRow("write refused by the system") << QStringList{a, a, b} << int(Protocol::VEXA) << 1 << "101";
    QStringList many;
    // Repeats the pattern b, a, a, so the destination keeps changing within the long batch.
    for (int i = 0; i < 150; ++i)
        many.append(i % 3 == 0 ? b : a);
    // Datagram 64 is the oversized one: 64 accepted before it and 85 after it make up the 150.
    QTest::newRow("refused at a system call's boundary, long batch")
        << many << int(Protocol::VEXA) << 64
        << (QString(64, QLatin1Char('1')) + QLatin1Char('0') + QString(85, QLatin1Char('1')));
    QTest::newRow("tftp has no broadcast") << QStringList{QString(), a} << int(Protocol::TFTP) << -1 << "01";
    QTest::newRow("artnet to a device") << QStringList{a, b} << int(Protocol::ARTNET) << -1 << "11";
    QTest::newRow("ip4 sends nothing") << QStringList{a, b} << int(Protocol::IP4) << -1 << "00";
    QTest::newRow("mbw only through its broadcast") << QStringList{a} << int(Protocol::MBW) << -1 << "0";
    QTest::newRow("empty batch") << QStringList{} << int(Protocol::VEXA) << -1 << "";
}

void tst_NetworkManager::batch()
{
    QFETCH(QStringList, destinations);
    QFETCH(int, protocol);
    QFETCH(int, oversized);
    QFETCH(QString, results);

    QList<NetworkManager::Datagram> datagrams;
    QList<QByteArray> expected;
    QStringList expectedDestinations;
    for (int i = 0; i < destinations.size(); ++i) {
        QByteArray bytes = QByteArray("batch ") + QTest::currentDataTag() + ' ' + QByteArray::number(i);
        if (i == oversized)
            bytes = QByteArray(70000, 'x');
        datagrams.append({destinations.at(i), bytes});
        // Only accepted datagrams are recorded, which keeps both expected lists aligned with the
        // arrivals. For "101" they hold datagrams 0 and 2, compared with arrivals 0 and 1.
        if (results.at(i) == QLatin1Char('1')) {
            expected.append(bytes);
            // Directed broadcast mode: every broadcast goes to the subnet's address.
            const bool broadcast = destinations.at(i).isEmpty() || destinations.at(i) == testnet::localIp()
                || destinations.at(i) == QLatin1String("255.255.255.255");
            expectedDestinations.append(broadcast ? testnet::broadcast() : destinations.at(i));
        }
    }

    const QList<bool> sent = m_manager->sendpackets(datagrams, Protocol(protocol));
    // Folding the results into digits compares length and content at once, and a failure prints
    // the position that went wrong. An empty batch has to give an empty list.
    QString got;
    for (bool one : sent)
        got += one ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, results);

    // What was written arrives once each, in the order of the batch.
    QList<SimRecord> arrived;
    if (!expected.isEmpty()) {
        bool timedOut = true;
        arrived = m_sim.waitFor({{"log", "wire"}, {"dir", "in"}}, int(expected.size()), 3000, &timedOut);
        QVERIFY(!timedOut);
    }
    // The wait above ends once enough datagrams are there. After a pause the whole log is read
    // afresh, so extra ones show up in the size check.
    QTest::qWait(200);
    arrived = m_sim.log({{"log", "wire"}, {"dir", "in"}});
    // Has to hold before the loop, which uses the same index for the arrivals and the expected
    // lists.
    QCOMPARE(arrived.size(), expected.size());
    for (int i = 0; i < arrived.size(); ++i) {
        QCOMPARE(arrived[i].data, expected[i]);
        QCOMPARE(arrived[i].dst, expectedDestinations[i]);
        QCOMPARE(arrived[i].src, testnet::localIp());
    }
}

void tst_NetworkManager::answerChainAnswersFromTheSocketThread()
{
    // This thread runs no event loop meanwhile: every answer comes from the
    // TFTP socket's own thread, in order, only for the awaited trigger.
    const QString peer = testnet::simIp();
    constexpr quint16 kPeerPort = 4000;
    // Each step pairs the trigger to wait for with the answer it releases. The test keeps its own
    // reference to the chain, so that it can question it after the exchange.
    auto chain =
        std::make_shared<AnswerChain>(peer, kPeerPort,
                                      QList<AnswerChain::Step>{{QByteArray::fromHex("00040001"), QByteArray("second")},
                                                               {QByteArray::fromHex("00040002"), QByteArray("third")}});
    QVERIFY(m_manager->sendpacket(peer, "first", Protocol::TFTP, kPeerPort, chain));

    // Another block, the trigger from another address, the trigger (answered),
    // the same again (the chain awaits the next), the next with a byte more
    // (answered), one past the end.
    const QString other = testnet::simIps().value(1);
    // Traced through the chain, the third datagram releases "second" and the fifth releases
    // "third". The other four draw nothing, so with "first" exactly three datagrams reach the
    // peer.
    const QList<QPair<QString, const char *>> sent{{peer, "00040007"}, {other, "00040001"},  {peer, "00040001"},
                                                   {peer, "00040001"}, {peer, "0004000200"}, {peer, "00040003"}};
    for (const auto &[from, datagram] : sent)
        QVERIFY(m_sim.send(from, kPeerPort, testnet::localIp(), 69, QByteArray::fromHex(datagram)));

    bool timedOut = true;
    m_sim.waitFor({{"log", "wire"}, {"dir", "in"}, {"dport", kPeerPort}}, 3, 3000, &timedOut);
    QVERIFY(!timedOut);
    // qWait() does run this thread's event loop, but only after all three datagrams have been
    // seen, so it cannot have helped to produce them.
    QTest::qWait(200);
    const QList<SimRecord> got = m_sim.log({{"log", "wire"}, {"dir", "in"}, {"dport", kPeerPort}});
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0].data, QByteArray("first"));
    QCOMPARE(got[1].data, QByteArray("second"));
    QCOMPARE(got[2].data, QByteArray("third"));
    for (const SimRecord &record : got) {
        QCOMPARE(record.dst, peer);
        // Answers leave from port 69 like the opening datagram, so the peer talks to a single
        // endpoint throughout.
        QCOMPARE(record.sport, quint16(69));
    }
    QVERIFY(chain->answered(0));
    QVERIFY(chain->answered(1));
    QVERIFY(!chain->failed(0));
    QVERIFY(chain->finished());
}

void tst_NetworkManager::nicAddressAndSubnet_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inside");

    QTest::newRow("own") << testnet::localIp() << true;
    QTest::newRow("device") << testnet::simIp() << true;
    QTest::newRow("network address") << QStringLiteral("198.51.100.0") << true;
    QTest::newRow("subnet broadcast") << testnet::broadcast() << true;
    QTest::newRow("next subnet") << QStringLiteral("198.51.101.0") << false;
    QTest::newRow("previous subnet") << QStringLiteral("198.51.99.255") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("text") << QStringLiteral("no address") << false;
}

void tst_NetworkManager::nicAddressAndSubnet()
{
    QFETCH(QString, address);
    QFETCH(bool, inside);

    QCOMPARE(m_manager->addressInSubnet(address), inside && !address.isEmpty());
    // Asked again, the cached answer is the same.
    QCOMPARE(m_manager->addressInSubnet(address), inside && !address.isEmpty());
    // The result is the interface's own address, not the one asked about; outside the subnet, or
    // for text that is no address, it is empty.
    QCOMPARE(m_manager->getNICAddress(address), inside ? testnet::localIp() : QString());
}

void tst_NetworkManager::clearedListKeepsSockets()
{
    m_manager->clearActiveInterfaceList();
    QVERIFY(m_manager->getActiveInterfaceInfo().isEmpty());
    QCOMPARE(m_manager->getSelectedNicIp(), testnet::localIp());
    // Sent while the list is still empty, which shows that sending relies on the selection and the
    // sockets and not on the list.
    QVERIFY(m_manager->sendpacket(testnet::simIp(), nettest::vexaDatagram(0x0105, 7), Protocol::VEXA));
    // Remembered before getinterfaceList() fills the list again; the same pointer afterwards means
    // the socket was reused and not rebuilt.
    VexaSocket *before = m_manager->m_vexaSockets.value(testnet::localIp());
    QCOMPARE(m_manager->getinterfaceList().keys(), QStringList{testnet::localIp()});
    QCOMPARE(m_manager->m_vexaSockets.value(testnet::localIp()), before);
    QCOMPARE(m_manager->m_threads.size(), size_t(1));
}

void tst_NetworkManager::secondInterfaceGetsItsOwnSet()
{
    // The mode is set before the second interface appears.
    m_manager->setLimitedBroadcastMode(true);

    // A second running interface in the program namespace: a veth pair whose
    // both ends stay here, so nothing it sends leaves the namespace.
    QVERIFY(nettest::ip({"link", "add", "vexa1", "type", "veth", "peer", "name", "vexa1p"}));
    QVERIFY(nettest::ip({"addr", "add", "203.0.113.5/24", "dev", "vexa1"}));
    // A veth end has a carrier only while its peer is up as well, so both ends must be raised
    // before vexa1 counts as running.
    QVERIFY(nettest::ip({"link", "set", "vexa1p", "up"}));
    QVERIFY(nettest::ip({"link", "set", "vexa1", "up"}));
    // Every poll walks the interfaces again, so the new one is picked up as soon as the system
    // reports it running.
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->getinterfaceList().contains(QStringLiteral("203.0.113.5")), 3000);

    const NetworkInterfaceList list = m_manager->getinterfaceList();
    QCOMPARE(list.keys(), (QStringList{QStringLiteral("198.51.100.1"), QStringLiteral("203.0.113.5")}));
    QCOMPARE(list.value(QStringLiteral("203.0.113.5")).value(NIC_KEY_NAME), QStringLiteral("vexa1"));
    QCOMPARE(list.value(QStringLiteral("203.0.113.5")).value(NIC_KEY_SUB_MASK), QStringLiteral("255.255.255.0"));
    // Fourteen socket threads now; walking again creates none.
    QCOMPARE(m_manager->m_threads.size(), size_t(2));
    QCOMPARE(m_manager->m_vexaSockets.size(), 2);
    QCOMPARE(m_manager->m_mdnsSockets.size(), 2);
    // The selection stays with the first interface.
    QCOMPARE(m_manager->getSelectedNicIp(), testnet::localIp());

    // The new interface's Vexa socket starts in directed mode.
    VexaSocket *first = m_manager->m_vexaSockets.value(testnet::localIp());
    VexaSocket *second = m_manager->m_vexaSockets.value(QStringLiteral("203.0.113.5"));
    // The mode was set when only the first socket existed, and the second one does not take it
    // over on creation.
    QVERIFY(first->limitedBroadcastMode());
    QVERIFY(!second->limitedBroadcastMode());

    // Sends still go through the selected interface only.
    QVERIFY(!m_manager->sendpacket(QStringLiteral("203.0.113.9"), "other subnet", Protocol::VEXA));
    QVERIFY(m_manager->sendpacket(QString(), nettest::vexaDatagram(0x0109, 99, QByteArray(4, '\0')), Protocol::VEXA));
    bool timedOut = true;
    const QList<SimRecord> got = m_sim.waitFor({{"port", 6038}, {"type", 0x0109}}, 1, 3000, &timedOut);
    QVERIFY(!timedOut);
    // All ones is the limited form, so the broadcast used the mode of the first interface's socket
    // and not the directed mode of the second.
    QCOMPARE(got[0].dst, QStringLiteral("255.255.255.255"));

    // Deleting one end of a veth pair removes the other with it, so vexa1p needs no command of its
    // own.
    nettest::ip({"link", "del", "vexa1"});
}

// Supplies main() with a QCoreApplication, whose event loop the waits and spies need, without
// requiring a display.
QTEST_GUILESS_MAIN(tst_NetworkManager)
#include "tst_NetworkManager.moc"
