// MBW controller discovery: answer decoding, and the broadcast against the
// MBW peer in the test network.

#include "ControllerPeer.h"
#include "network/MBWDiscoverReply.h"
#include "network/MBWInterface.h"
#include "network/MBWMessageProcessor.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

// answer() feeds datagrams straight to the decoder. discover() and refusedInterfaces() go through
// the shared MBWInterface instance and look at what reached the wire.
class tst_MBWDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answer_data();
    void answer();
    void discover();
    void refusedInterfaces_data();
    void refusedInterfaces();

private:
    NetworkManager *m_manager = nullptr;
};

// A skip in initTestCase() skips the whole class, so the decoding rows don't run outside the test
// network either.
void tst_MBWDiscovery::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network");
    m_manager = NetworkManager::getInstance();
    m_manager->selectNic(testnet::localIp());
}

// Only the exact count of four colon-separated fields matters for acceptance. Address and port are
// read from the last two.
void tst_MBWDiscovery::answer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("address");
    QTest::addColumn<quint32>("port");
    QTest::addColumn<quint16>("reportedPort");

    QTest::newRow("four fields") << QByteArray("3166485691:2:10.0.0.9:8081\n") << "10.0.0.9" << 8081u << quint16(8081);
    // The first two fields are not checked, and the second may even be empty.
    QTest::newRow("first fields anything") << QByteArray("xx::10.0.0.9:8081") << "10.0.0.9" << 8081u << quint16(8081);
    QTest::newRow("line feeds anywhere") << QByteArray("a:\nb:10.0.\n0.9:80\n81\n") << "10.0.0.9" << 8081u
                                         << quint16(8081);
    // The reply keeps 70000 in 32 bits, while the signal carries 16, so listeners get 70000 -
    // 65536 = 4464.
    QTest::newRow("port above 16 bits") << QByteArray("a:b:10.0.0.9:70000") << "10.0.0.9" << 70000u << quint16(4464);
    QTest::newRow("port not a number") << QByteArray("a:b:10.0.0.9:http") << "10.0.0.9" << 0u << quint16(0);
    // With a wrong field count the address is empty and the port 0, but the signal still fires
    // once. Listeners have to expect an empty address.
    QTest::newRow("three fields") << QByteArray("a:10.0.0.9:8081") << "" << 0u << quint16(0);
    QTest::newRow("five fields") << QByteArray("a:b:10.0.0.9:8081:x") << "" << 0u << quint16(0);
    QTest::newRow("empty") << QByteArray() << "" << 0u << quint16(0);
}

void tst_MBWDiscovery::answer()
{
    QFETCH(QByteArray, datagram);
    const MBWDiscoverReply reply(datagram);
    QTEST(reply.getAddress(), "address");
    QTEST(reply.getPort(), "port");

    MBWMessageProcessor processor;
    QSignalSpy spy(&processor, &MBWMessageProcessor::signalDiscoverReply);
    // The sender's address differs from the one in every row, so the checks below prove that the
    // signal passes on the address named in the datagram.
    processor.parseReceivedMessage(datagram, QStringLiteral("198.51.100.9"), 8081);
    QCOMPARE(spy.count(), 1);
    QTEST(spy.at(0).at(0).toString(), "address");
    // This stays 8081 even in the rows that report port 0 or 4464, so it is not the port named in
    // the datagram; that one comes third.
    QCOMPARE(spy.at(0).at(1).value<quint16>(), quint16(8081));
    QTEST(spy.at(0).at(2).value<quint16>(), "reportedPort");
}

void tst_MBWDiscovery::discover()
{
    nettest::ControllerPeer peer;
    const QJsonObject config{{"controllers",
                              QJsonArray{
                                  QJsonObject{{"ip", "198.51.100.30"}, {"answer", "3166485691:2:{ip}:8081\n"}},
                                  // Names an address other than its own: reported as named.
                                  QJsonObject{{"ip", "198.51.100.31"}, {"answer", "x:y:198.51.100.77:9000\n"}},
                              }}};
    // start() returns only after the peer has printed its "ready" event, so the broadcast can't go
    // out before the peer is up.
    QVERIFY2(peer.start("mbw_peer.py", config), qPrintable(peer.errors()));

    MBWInterface *mbw = MBWInterface::getInstance();
    // The spy must exist before discover(), or an early answer would be missed.
    QSignalSpy spy(mbw, &MBWInterface::signalDiscoveredController);
    QVERIFY(mbw->discover(testnet::localIp()));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);

    // Answers may come in either order, so they are compared as a map. Two entries after a count
    // of two also rule out the same controller being reported twice.
    QMap<QString, int> found;
    for (const QList<QVariant> &args : spy)
        found.insert(args.at(0).toString(), args.at(1).toInt());
    QCOMPARE(found, (QMap<QString, int>{{"198.51.100.30", 8081}, {"198.51.100.77", 9000}}));

    const QList<QJsonObject> requests = peer.events("mbw_request");
    // One broadcast serves both controllers, so the peer must have logged one request, not one for
    // each.
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.first();
    QCOMPARE(QByteArray::fromHex(request.value("data").toString().toLatin1()),
             QByteArray("3166485691:1:") + testnet::localIp().toLatin1() + ":8081\n");
    QCOMPARE(request.value("src").toString(), testnet::localIp());
    // The source port equals the port named in the request text, so answers sent to either one
    // arrive at the same place.
    QCOMPARE(request.value("sport").toInt(), 8081);
    QCOMPARE(request.value("dst").toString(), testnet::broadcast());
}

void tst_MBWDiscovery::refusedInterfaces_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    // Well formed, but not an address of this namespace, so the refusal doesn't depend on a parse
    // failure.
    QTest::newRow("no such interface") << QStringLiteral("198.51.100.77");
}

void tst_MBWDiscovery::refusedInterfaces()
{
    QFETCH(QString, address);
    testnet::SimulatorClient sim;
    QVERIFY(sim.connectToSim());
    // The mark limits the log query below to what is sent from here on. Traffic from the earlier
    // discover() test would otherwise be counted.
    const qint64 since = sim.mark(true);
    QVERIFY(!MBWInterface::getInstance()->discover(address));
    // There is no event to wait for when nothing is sent, so a fixed pause gives a stray datagram
    // time to show up in the log.
    QTest::qWait(200);
    QCOMPARE(sim.log(QJsonObject{{"log", "wire"}, {"since", since}, {"dport", 6775}}).size(), 0);
}

QTEST_GUILESS_MAIN(tst_MBWDiscovery)
#include "tst_MBWDiscovery.moc"
