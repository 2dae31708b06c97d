// Discovery of devices, ports and lights, and pings, against the simulator.

#include "AccessTestSupport.h"

#include <QtEndian>

using namespace accesstest;

namespace {

// These values are matched against the simulator's log through received() and placed in fault
// rules as JSON numbers. They are plain int so that they fit both uses, as well as the int columns
// of the data tables.
constexpr int MSG_DISCOVERY = 0x0001;
constexpr int MSG_DISCOVERY_REPLY = 0x0002;
constexpr int MSG_DISCOVER_PORTS = 0x000A;
constexpr int MSG_PORT_OUT = 0x0108;
constexpr int MSG_PORT_OUT_SYNC = 0x0109;
constexpr int MSG_BLINK_SCAN = 0x0201;
constexpr int MSG_EE_READ = 0x0203;
constexpr int MSG_BLINK_SCAN2 = 0x0207;
constexpr int MSG_RDM_GET = 0x0303;

// Holds arguments 2 to 6 of signalDiscoverLightsReply in typed form. The sequence number and
// supply address, arguments 0 and 1, are left out, so a test that checks where a row came from
// must read the raw spy rows instead.
struct LightRow
{
    quint8 port;
    quint32 count;
    QString serial;
    QString name;
    quint32 location;
};

// Needs a spy on the full signal with its seven arguments, because at(6) is out of range on a
// shorter row. The port goes through toUInt() and is then narrowed to quint8.
QList<LightRow> lightRows(const QSignalSpy &spy, quint32 sequence)
{
    QList<LightRow> out;
    for (const QList<QVariant> &row : rowsFor(spy, sequence))
        out.append({quint8(row.at(2).toUInt()), row.at(3).toUInt(), row.at(4).toString(), row.at(5).toString(),
                    row.at(6).toUInt()});
    return out;
}

} // namespace

// The cases share one interface singleton and one simulator connection. A typical case sets up its
// spies, makes a request, and uses the returned sequence number to pick its own rows out of the
// spies. It then checks what the simulator logged after m_since. Connections inside the singleton
// and late replies can outlive a case, which is why rows are filtered by number. Qt Test runs the
// slots in the order declared here, and some cases rely on that order.
class tst_ReadDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void singletonAndSignatures();
    void discoverBroadcast_data();
    void discoverBroadcast();
    void discoverOneAddress();
    void discoveryReplyNamesItsSender_data();
    void discoveryReplyNamesItsSender();
    void discoveryReplyWithoutSerialIsDropped();
    void discoverPorts();
    void lightsOfVersion2SupplyInPages();
    void lightsOfVersion1Supply();
    void lightsWithInvalidVersion();
    void truncatedLightAndPortReplies();
    void lightsOnlyFromTheAskedSupply_data();
    void lightsOnlyFromTheAskedSupply();
    void priorityFrameOnlyBeforeItsRequests();
    void pings_data();
    void pings();
    void pingOfSilentFixtureFailsAfterOneRequest();
    void pingAnsweredForAnotherSerialStaysPending();
    void pingWithUnreadableSerialSendsNothing();
    void lightsByAddressFollowTheDiscoveryReply();
    // Must stay after lightsByAddressFollowTheDiscoveryReply and before
    // eachLightDiscoveryByAddressAddsOneTrigger. It removes the trigger connection that the former
    // leaves on the singleton, and the latter's counts hold only when it starts with no trigger.
    void nodeGroupPing();
    void eachLightDiscoveryByAddressAddsOneTrigger();
    void refusedRequests_data();
    void refusedRequests();

private:
    // Not owned: it points to the singleton from getInstance() and is not deleted here.
    VexaReadInterface *m_read = nullptr;
    testnet::SimulatorClient m_sim;
    // Log position taken by init(). Passing it to received() or log() hides the traffic of earlier
    // cases and data rows.
    qint64 m_since = 0;
};

// A false result from prepare() skips the whole class, since QSKIP in initTestCase() applies to
// all the cases. A simulator that can't be reached counts as a failure instead.
void tst_ReadDiscovery::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    m_read = VexaReadInterface::getInstance();
}

// Runs before each case and also before each data row. The priority flag is reset here because a
// failed check returns from priorityFrameOnlyBeforeItsRequests before that case can clear it. The
// mark comes last so that the log window opens only after the reset.
void tst_ReadDiscovery::init()
{
    QVERIFY(m_sim.clearFaults());
    m_read->setPortOutPriotityFlag(false);
    m_since = m_sim.mark();
}

// Much of this case is checked at compile time: it stops building if a signal's parameters no
// longer suit these receivers. The run-time checks cover the connections themselves and the
// registered type name.
void tst_ReadDiscovery::singletonAndSignatures()
{
    QCOMPARE(VexaReadInterface::getInstance(), m_read);
    // Callers connect the shorter light signal and the named port-map form.
    QObject receiver;
    // The lambda takes six arguments while the signal carries a seventh, the location. Qt lets a
    // receiver drop trailing arguments, so callers written for the shorter form keep working.
    auto lights = connect(m_read, &VexaReadInterface::signalDiscoverLightsReply, &receiver,
                          [](quint32, QString, quint8, quint32, QString, QString) {});
    QVERIFY(lights);
    // signalDiscoverPortsReply has two overloads that differ in the map type, so qOverload is
    // needed to choose one.
    auto ports =
        connect(m_read, qOverload<quint32, QString, IntToStringMap>(&VexaReadInterface::signalDiscoverPortsReply),
                &receiver, [](quint32, QString, IntToStringMap) {});
    QVERIFY(ports);
    // Lookup by name succeeds only for a registered type, and the alias has to be known under
    // exactly this spelling.
    QVERIFY(QMetaType::fromName("IntToStringMap").isValid());
}

// The flag chooses between the test network's own broadcast address and the limited one.
// Everything else about the exchange must be the same for both rows.
void tst_ReadDiscovery::discoverBroadcast_data()
{
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("destination");
    QTest::newRow("directed") << false << testnet::broadcast();
    QTest::newRow("limited") << true << QStringLiteral("255.255.255.255");
}

void tst_ReadDiscovery::discoverBroadcast()
{
    QFETCH(bool, limited);
    QFETCH(QString, destination);

    QSignalSpy replies(m_read, &VexaReadInterface::signalDiscoverReply);
    const quint32 sequence = m_read->discoverDevices(QString(), limited);
    QVERIFY(sequence != 0);
    // Four devices are expected to answer: the two supplies, the controller and the RDM supply.
    QVERIFY(QTest::qWaitFor([&] { return rowsFor(replies, sequence).size() >= 4; }, 5000));

    // Five syncs, then one discovery request, all under one number, broadcast.
    const auto syncs = received(m_sim, m_since, MSG_PORT_OUT_SYNC);
    const auto requests = received(m_sim, m_since, MSG_DISCOVERY);
    QCOMPARE(syncs.size(), 5);
    QCOMPARE(requests.size(), 1);
    for (const auto &sync : syncs) {
        QCOMPARE(sync.seq, sequence);
        QCOMPARE(sync.dst, destination);
    }
    QCOMPARE(requests.first().seq, sequence);
    QCOMPARE(requests.first().dst, destination);
    // The field n gives the position in the simulator's log, so this compares order of arrival and
    // not time.
    QVERIFY(syncs.last().n < requests.first().n);
    // Body: temporary address 10.255.255.255, first octet first.
    QCOMPARE(requests.first().data.mid(12), QByteArray::fromHex("0affffff"));

    // Replies from different devices may arrive in any order, so they are looked up by serial. A
    // second reply from one device would replace the first under its key, so the size check counts
    // distinct devices.
    QMap<QString, QList<QVariant>> bySerial;
    for (const auto &row : rowsFor(replies, sequence))
        bySerial.insert(row.at(2).toString(), row);
    QCOMPARE(bySerial.size(), 4);
    // Columns used here are 1 for the address, 2 for the serial, 4 for the protocol version as
    // text and 7 for the device name.
    QCOMPARE(bySerial.value(SUPPLY_A).at(1).toString(), supplyAIp());
    QCOMPARE(bySerial.value(SUPPLY_A).at(4).toString(), QStringLiteral("2"));
    QCOMPARE(bySerial.value(SUPPLY_A).at(7).toString(), QStringLiteral("Supply A"));
    QCOMPARE(bySerial.value(SUPPLY_B).at(4).toString(), QStringLiteral("1"));
    // The controller answers with the 64-bit reply.
    QCOMPARE(bySerial.value(CONTROLLER).at(1).toString(), controllerIp());
    QCOMPARE(bySerial.value(CONTROLLER).at(4).toString(), QStringLiteral("3"));
    QCOMPARE(bySerial.value(RDM_SUPPLY).at(1).toString(), rdmSupplyIp());
}

void tst_ReadDiscovery::discoverOneAddress()
{
    QSignalSpy replies(m_read, &VexaReadInterface::signalDiscoverReply);
    const quint32 sequence = m_read->discoverDevices(supplyBIp(), true);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(replies, sequence));
    // The wait above ends with the first reply. This pause gives a second one time to arrive, so
    // that the size check really means exactly one.
    QTest::qWait(300);
    const auto rows = rowsFor(replies, sequence);
    QCOMPARE(rows.size(), 1);
    const QList<QVariant> &row = rows.first();
    QCOMPARE(row.at(1).toString(), supplyBIp());
    QCOMPARE(row.at(2).toString(), SUPPLY_B);
    QCOMPARE(row.at(3).toString(), QStringLiteral("02:56:58:00:00:03"));
    QCOMPARE(row.at(5).toString(), QStringLiteral("1")); // universe = device index
    QCOMPARE(row.at(7).toString(), QStringLiteral("Supply B"));
    QCOMPARE(received(m_sim, m_since, MSG_DISCOVERY, supplyBIp()).size(), 1);
}

void tst_ReadDiscovery::discoveryReplyNamesItsSender_data()
{
    QTest::addColumn<bool>("fromStranger");
    QTest::newRow("from the device") << false;
    QTest::newRow("from the stranger, naming the device") << true;
}

// The sender form of the reply carries the datagram's source beside the
// address the reply names, field for field like the plain form.
void tst_ReadDiscovery::discoveryReplyNamesItsSender()
{
    QFETCH(bool, fromStranger);
    if (fromStranger) {
        // The rule changes the source of the datagram but not its content, so the reply still
        // names supply B while it comes from the stranger's address.
        QVERIFY(m_sim.addFault(rule(QStringLiteral("wrong_sender"),
                                    {{QStringLiteral("type"), MSG_DISCOVERY},
                                     {QStringLiteral("device"), supplyBIp()},
                                     {QStringLiteral("from"), QStringLiteral("stranger")}}))
                > 0);
    }
    // Both forms are spied during the same request so that their rows can be compared with each
    // other.
    QSignalSpy plain(m_read, &VexaReadInterface::signalDiscoverReply);
    QSignalSpy withSender(m_read, &VexaReadInterface::signalDiscoverReplyFromSender);
    const quint32 sequence = m_read->discoverDevices(supplyBIp(), true);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(withSender, sequence));
    QTest::qWait(300);
    const auto rows = rowsFor(withSender, sequence);
    QCOMPARE(rows.size(), 1);
    const QList<QVariant> &row = rows.first();
    QCOMPARE(row.at(1).toString(), fromStranger ? testnet::strangerIp() : supplyBIp());
    QCOMPARE(row.at(2).toString(), supplyBIp());
    QCOMPARE(row.at(3).toString(), SUPPLY_B);
    // Removing column 1, the sender, must leave exactly the plain row: number, sender, address,
    // serial and so on becomes number, address, serial and so on. Comparing against a list of one
    // also proves that the plain signal fired once.
    QList<QVariant> fields = row;
    fields.removeAt(1);
    QCOMPARE(rowsFor(plain, sequence), QList<QList<QVariant>>{fields});
}

// Sends a handmade datagram straight to the interface. That only works if it is addressed to the
// port the interface listens on, so a normal request goes out first to reveal it.
void tst_ReadDiscovery::discoveryReplyWithoutSerialIsDropped()
{
    // Learn the interface's Vexa port from a request the simulator saw.
    m_read->discoverPorts(supplyAIp());
    // The request's source port, sport, is the port to which the handmade reply is sent.
    const auto seen =
        m_sim.waitFor({{QStringLiteral("since"), m_since}, {QStringLiteral("type"), MSG_DISCOVER_PORTS}}, 1);
    QVERIFY(!seen.isEmpty());
    const quint16 hostPort = seen.first().sport;

    // A discovery reply with serial number 0 (header, address, MAC,
    // version 1, serial 0, universe 0, empty texts).
    QByteArray reply = QByteArray::fromHex("0401dc4a01000200"
                                           "39300000" // type 2, seq 12345
                                           "c6336402"
                                           "025658000002"
                                           "0100"
                                           "00000000"
                                           "00000000"
                                           "00"
                                           "00");
    // Sequence 12345 is 0x3039, which the reply holds in little-endian order as 39 30 00 00. The
    // check at the end filters by the same number.
    QSignalSpy replies(m_read, &VexaReadInterface::signalDiscoverReply);
    // Must be set before the datagram is sent. Qt Test fails the case if the announced warning
    // never appears, which proves that the reply was parsed and rejected for its serial. An empty
    // spy alone would also fit a datagram that never arrived.
    QTest::ignoreMessage(QtWarningMsg, "Invalid serial number received in discovery reply");
    QVERIFY(m_sim.send(supplyAIp(), 6038, testnet::localIp(), hostPort, reply));
    QTest::qWait(500);
    QVERIFY(rowsFor(replies, 12345).isEmpty());
}

// One reply raises two signals, first the map of port names and then the map of raw codes. The
// shared order list records which lambda ran first, something two separate spies would not show.
void tst_ReadDiscovery::discoverPorts()
{
    QStringList order;
    IntToStringMap names;
    QMap<quint8, quint8> codes;
    quint32 namesSequence = 0;
    // Declared after the variables the lambdas capture by reference. It is therefore destroyed
    // first, which cuts the connections while those variables still exist.
    QObject receiver;
    connect(m_read, qOverload<quint32, QString, IntToStringMap>(&VexaReadInterface::signalDiscoverPortsReply),
            &receiver, [&](quint32 s, QString ip, IntToStringMap map) {
                // The previous case asked supply A for its ports, and a late answer to that must
                // not be counted here.
                if (ip != controllerIp())
                    return;
                order << QStringLiteral("names");
                names = map;
                namesSequence = s;
            });
    connect(m_read, qOverload<quint32, QString, QMap<quint8, quint8>>(&VexaReadInterface::signalDiscoverPortsReply),
            &receiver, [&](quint32, QString ip, QMap<quint8, quint8> map) {
                if (ip != controllerIp())
                    return;
                order << QStringLiteral("codes");
                codes = map;
            });

    const quint32 sequence = m_read->discoverPorts(controllerIp());
    QVERIFY(sequence != 0);
    QVERIFY(QTest::qWaitFor([&] { return order.size() == 2; }, 5000));
    QCOMPARE(order, QStringList({QStringLiteral("names"), QStringLiteral("codes")}));
    QCOMPARE(namesSequence, sequence);
    const IntToStringMap expectedNames{
        {1, QStringLiteral("DMX Out")}, {2, QStringLiteral("RDM")}, {3, QStringLiteral("Null")}};
    QCOMPARE(names, expectedNames);
    // Both maps describe the same three ports: port 1 has code 2 and the name DMX Out, port 2 has
    // code 5 and RDM, port 3 has code 9 and Null.
    const QMap<quint8, quint8> expectedCodes{{1, 2}, {2, 5}, {3, 9}};
    QCOMPARE(codes, expectedCodes);
}

void tst_ReadDiscovery::lightsOfVersion2SupplyInPages()
{
    QSignalSpy lights(m_read, &VexaReadInterface::signalDiscoverLightsReply);
    QSignalSpy complete(m_read, &VexaReadInterface::signalDiscoverLightsComplete);
    const quint32 sequence = m_read->discoverLights(supplyAIp(), 2, 0);
    QVERIFY(sequence != 0);
    // A version 2 discovery signals its end, so the test waits for that and not for a number of
    // rows. The short pause afterwards would expose an extra row or a second completion.
    QVERIFY(waitForSequence(complete, sequence));
    QTest::qWait(200);

    // Four pages of at most two entries; the last page ends the discovery.
    const QList<LightRow> rows = lightRows(lights, sequence);
    // The pages hold two fixtures, one node chain, one RDM fixture and one RVR node, which makes 2
    // + 1 + 1 + 1 = 5 rows. The checks below go by position and so also fix the order.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(0).port, quint8(0));
    QCOMPARE(rows.at(0).serial, FIXTURE_1);
    QCOMPARE(rows.at(0).name, QStringLiteral("Access Test Fixture"));
    QCOMPARE(rows.at(0).count, 1u);
    QCOMPARE(rows.at(1).serial, FIXTURE_2);
    // A node chain has no serial of its own. It is reported as one row with an all-zero serial and
    // the number of nodes in count, not as five rows.
    QCOMPARE(rows.at(2).serial, QStringLiteral("00000000"));
    QCOMPARE(rows.at(2).name, QStringLiteral("Nodalic Node"));
    QCOMPARE(rows.at(2).count, 5u);
    QCOMPARE(rows.at(3).port, quint8(1));
    QCOMPARE(rows.at(3).serial, RDM_FIXTURE);
    QCOMPARE(rows.at(3).name, QStringLiteral("Access Test RDM Fixture"));
    QCOMPARE(rows.at(4).serial, RVR_NODE);
    QCOMPARE(rows.at(4).name, QStringLiteral("Access Test RVR Node"));
    QCOMPARE(rows.at(4).location, 3u);
    QCOMPARE(rowsFor(complete, sequence).size(), 1);
    QCOMPARE(rowsFor(complete, sequence).first().at(1).toString(), supplyAIp());

    const auto requests = received(m_sim, m_since, MSG_BLINK_SCAN2, supplyAIp());
    // One request brings all the pages; the interface does not ask for each page separately.
    QCOMPARE(requests.size(), 1);
    // Port 0, type 0, pad.
    QCOMPARE(requests.first().data.mid(12), QByteArray::fromHex("00000000"));
}

void tst_ReadDiscovery::lightsOfVersion1Supply()
{
    QSignalSpy lights(m_read, &VexaReadInterface::signalDiscoverLightsReply);
    QSignalSpy complete(m_read, &VexaReadInterface::signalDiscoverLightsComplete);
    const quint32 sequence = m_read->discoverLights(supplyBIp(), 1, 0);
    QVERIFY(sequence != 0);
    // A version 1 discovery raises no completion signal, as checked below, so the only thing to
    // wait for is the number of rows.
    QVERIFY(QTest::qWaitFor([&] { return lightRows(lights, sequence).size() >= 2; }, 5000));
    QTest::qWait(200);

    const QList<LightRow> rows = lightRows(lights, sequence);
    // Also shows that the chain's two partial counts were joined. Reported separately, 255 and 45
    // would make three rows with the fixture.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).serial, FIXTURE_B);
    QCOMPARE(rows.at(0).count, 1u);
    QCOMPARE(rows.at(0).port, quint8(0));
    // A chain of 300 nodes arrives as the counts 255 and 45.
    QCOMPARE(rows.at(1).count, 300u);
    QCOMPARE(rows.at(1).name, QStringLiteral("Nodalic Node"));
    QCOMPARE(rows.at(1).serial, QStringLiteral("00000000"));
    QVERIFY(rowsFor(complete, sequence).isEmpty());
    QCOMPARE(received(m_sim, m_since, MSG_BLINK_SCAN, supplyBIp()).size(), 1);
}

void tst_ReadDiscovery::lightsWithInvalidVersion()
{
    QTest::ignoreMessage(QtWarningMsg, "Invalid Vexa version 4");
    // Zero is the return value for a request that was not made, so a caller can't mistake it for a
    // sequence number.
    QCOMPARE(m_read->discoverLights(supplyAIp(), 4, 0), 0u);
    QTest::qWait(200);
    // Filters by port and not by message type, so a request of any kind would show up.
    QVERIFY(m_sim.log({{QStringLiteral("since"), m_since}, {QStringLiteral("port"), 6038}}).isEmpty());
}

// A reply that is cut short is dropped as a whole. The first page still contains one complete
// fixture serial, yet no row may come from it.
void tst_ReadDiscovery::truncatedLightAndPortReplies()
{
    // Every reply cut to 24 bytes: the page of two fixtures loses its second
    // serial number, the RDM and RVR pages lose parts of theirs; only the
    // node-chain page (header, one entry header, one count) is whole.
    QVERIFY(m_sim.addFault(rule(QStringLiteral("truncate"),
                                {{QStringLiteral("type"), MSG_BLINK_SCAN2},
                                 {QStringLiteral("device"), supplyAIp()},
                                 {QStringLiteral("length"), 24}}))
            > 0);
    QVERIFY(m_sim.addFault(rule(QStringLiteral("truncate"),
                                {{QStringLiteral("type"), MSG_DISCOVER_PORTS},
                                 {QStringLiteral("device"), controllerIp()},
                                 {QStringLiteral("length"), 24}}))
            > 0);
    QSignalSpy lights(m_read, &VexaReadInterface::signalDiscoverLightsReply);
    QSignalSpy complete(m_read, &VexaReadInterface::signalDiscoverLightsComplete);
    QSignalSpy ports(m_read,
                     qOverload<quint32, QString, QMap<quint8, quint8>>(&VexaReadInterface::signalDiscoverPortsReply));
    const quint32 sequence = m_read->discoverLights(supplyAIp(), 2, 0);
    const quint32 portSequence = m_read->discoverPorts(controllerIp());
    QVERIFY(sequence != 0 && portSequence != 0);
    QVERIFY(QTest::qWaitFor([&] { return !lightRows(lights, sequence).isEmpty(); }, 5000));
    // Gives the remaining cut replies time to arrive, so that the empty spies below carry meaning.
    QTest::qWait(500);

    const QList<LightRow> rows = lightRows(lights, sequence);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().serial, QStringLiteral("00000000"));
    QCOMPARE(rows.first().count, 5u);
    // The page that would end the discovery is among the cut ones, so completion must not be
    // reported even though one page was accepted.
    QVERIFY(rowsFor(complete, sequence).isEmpty());
    QVERIFY(rowsFor(ports, portSequence).isEmpty());
}

// A seqDelta of 0 means the reply keeps its number and only its sender is wrong. The last row does
// the opposite: right sender, wrong number.
void tst_ReadDiscovery::lightsOnlyFromTheAskedSupply_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("seqDelta");

    QTest::newRow("blink scan 2 answered by a stranger")
        << 2 << MSG_BLINK_SCAN2 << QStringLiteral("wrong_sender") << 0;
    QTest::newRow("blink scan answered by a stranger") << 1 << MSG_BLINK_SCAN << QStringLiteral("wrong_sender") << 0;
    // A number far from any request this test makes.
    QTest::newRow("blink scan 2 reply under another number")
        << 2 << MSG_BLINK_SCAN2 << QStringLiteral("wrong_seq") << 100000;
}

void tst_ReadDiscovery::lightsOnlyFromTheAskedSupply()
{
    QFETCH(int, version);
    QFETCH(int, requestType);
    QFETCH(QString, action);
    QFETCH(int, seqDelta);
    // Supply A is the one asked with version 2 and supply B the one asked with version 1, so the
    // supply follows from the version.
    const QString supply = version == 2 ? supplyAIp() : supplyBIp();
    // Only the first request's replies are misdirected.
    QJsonObject fault{{QStringLiteral("type"), requestType},
                      {QStringLiteral("device"), supply},
                      {QStringLiteral("count"), 1}};
    if (seqDelta != 0)
        fault.insert(QStringLiteral("seq_delta"), seqDelta);
    QVERIFY(m_sim.addFault(rule(action, fault)) > 0);
    QSignalSpy lights(m_read, &VexaReadInterface::signalDiscoverLightsReply);
    QSignalSpy complete(m_read, &VexaReadInterface::signalDiscoverLightsComplete);
    QSignalSpy refused(m_read, &VexaReadInterface::signalDiscoverLightsReplyRefused);
    const quint32 misled = m_read->discoverLights(supply, quint16(version), 0);
    QVERIFY(misled != 0);
    // The fault applies to one request only. Waiting until the simulator has logged the first one
    // makes sure that the fault is spent on it and not on the second.
    QVERIFY(QTest::qWaitFor([&] { return received(m_sim, m_since, requestType, supply).size() == 1; }, 5000));
    // The second discovery's replies leave the simulator after the first's,
    // so once they are in, the first's have been handled.
    const quint32 answered = m_read->discoverLights(supply, quint16(version), 0);
    QVERIFY(answered != 0);
    QVERIFY(QTest::qWaitFor([&] { return lightRows(lights, answered).size() >= 2; }, 5000));

    // Every row of this case's requests answers the second one, from the
    // supply asked; a late row of an earlier case's request is passed over.
    const auto ours = [&](const QList<QVariant> &row) {
        const quint32 number = row.at(0).toUInt();
        return number == misled || number == answered;
    };
    // std::as_const keeps the range loop from detaching the list inside the spy.
    for (const QList<QVariant> &row : std::as_const(lights)) {
        if (!ours(row))
            continue;
        QCOMPARE(row.at(0).toUInt(), answered);
        QCOMPARE(row.at(1).toString(), supply);
    }
    QVERIFY(rowsFor(complete, misled).isEmpty());
    for (const QList<QVariant> &row : std::as_const(complete)) {
        if (ours(row))
            QCOMPARE(row.at(0).toUInt(), answered);
    }
    // The misdirected replies are reported as refused, none of the answered.
    QVERIFY(!refused.isEmpty());
    // A refused row may share the number or the address with the answered discovery, but not both,
    // because that pair belongs to replies that must be accepted.
    for (const QList<QVariant> &row : std::as_const(refused))
        QVERIFY(row.at(0).toUInt() != answered || row.at(1).toString() != supply);
}

// Makes four requests with the flag set, of which two may cause a frame: the version 3 light
// discovery and the fixture ping. The version 1 discovery and the property read of the supply must
// not.
void tst_ReadDiscovery::priorityFrameOnlyBeforeItsRequests()
{
    m_read->setPortOutPriotityFlag(true);
    QVERIFY(m_read->getPortOutPriotityFlag());

    QSignalSpy complete(m_read, &VexaReadInterface::signalDiscoverLightsComplete);
    // A number other than 0 is used as the sequence number and returned unchanged, while the other
    // calls pass 0 and get one chosen for them.
    QCOMPARE(m_read->discoverLights(supplyAIp(), 3, 77), 77u);
    QVERIFY(m_read->discoverLights(supplyBIp(), 1, 0) != 0);
    QSignalSpy reads(m_read, &VexaReadInterface::signalReadReply);
    const quint32 ping = m_read->ping(supplyAIp(), FIXTURE_1);
    QVERIFY(ping != 0);
    const quint32 supplyRead = m_read->read(supplyAIp(), SUPPLY_A, QStringLiteral("Test Port Count"));
    QVERIFY(supplyRead != 0);
    QVERIFY(waitForSequence(reads, supplyRead));
    // The fixture ping is a memory read underneath, so its answer also appears in signalReadReply.
    QVERIFY(waitForSequence(reads, ping));
    m_read->setPortOutPriotityFlag(false);

    const auto frames = received(m_sim, m_since, MSG_PORT_OUT);
    // One before the blink scan 2 and one before the fixture ping, both to supply A.
    QCOMPARE(frames.size(), 2);
    for (const auto &frame : frames)
        QCOMPARE(frame.dst, supplyAIp());
    const QByteArray &body = frames.first().data;
    // Header, DMX fields and channel data add up to 536 bytes.
    QCOMPARE(body.size(), 12 + 12 + 512);
    // universe FFFFFFFF, port 1, pad, flags F0 00, length 512, start code 0
    QCOMPARE(body.mid(12, 12),
             QByteArray::fromHex("ffffffff"
                                 "01"
                                 "00"
                                 "f000"
                                 "0002"
                                 "0000"));
    QCOMPARE(body.mid(24), QByteArray(512, '\0'));

    const auto scans = received(m_sim, m_since, MSG_BLINK_SCAN2, supplyAIp());
    QCOMPARE(scans.size(), 1);
    QCOMPARE(scans.first().seq, 77u);
    // Each frame has to precede the request it belongs to: the first the scan, the second the
    // memory read of the ping.
    QVERIFY(frames.at(0).n < scans.first().n);
    const auto memoryReads = received(m_sim, m_since, MSG_EE_READ, supplyAIp());
    QCOMPARE(memoryReads.size(), 1);
    QVERIFY(frames.at(1).n < memoryReads.first().n);
}

// ping() gets only an address and a serial, so it has to choose the kind of request itself. The
// third column states which one each device must receive.
void tst_ReadDiscovery::pings_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("requestType");

    QTest::newRow("fixture: memory read of address 6") << supplyAIp() << FIXTURE_1 << MSG_EE_READ;
    QTest::newRow("supply: discovery") << supplyBIp() << SUPPLY_B << MSG_DISCOVERY;
    QTest::newRow("controller: discovery") << controllerIp() << CONTROLLER << MSG_DISCOVERY;
    QTest::newRow("RDM supply: discovery") << rdmSupplyIp() << RDM_SUPPLY << MSG_DISCOVERY;
    QTest::newRow("RDM fixture: device info") << supplyAIp() << RDM_FIXTURE << MSG_RDM_GET;
    QTest::newRow("RVR node: device info") << supplyAIp() << RVR_NODE << MSG_RDM_GET;
    QTest::newRow("lower-case serial") << supplyAIp() << FIXTURE_2.toLower() << MSG_EE_READ;
}

void tst_ReadDiscovery::pings()
{
    QFETCH(QString, address);
    QFETCH(QString, serial);
    QFETCH(int, requestType);

    QSignalSpy pings(m_read, &VexaReadInterface::signalPingReply);
    const quint32 sequence = m_read->ping(address, serial);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(pings, sequence));
    const auto row = rowsFor(pings, sequence).first();
    QCOMPARE(row.at(1).toString(), address);
    // Both sides are raised to upper case because the lower-case row asks only that the same
    // serial comes back, whatever its spelling.
    QCOMPARE(row.at(2).toString().toUpper(), serial.toUpper());

    const auto requests = received(m_sim, m_since, requestType, address);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().seq, sequence);
    if (requestType == MSG_EE_READ) {
        // Serial (low 32 bits) and address 6.
        QByteArray expected(6, '\0');
        // Little-endian, so a serial of 7E2000AA followed by address 6 becomes AA 00 20 7E 06 00.
        // Only these six bytes are compared, and whatever follows them is left open.
        qToLittleEndian<quint32>(quint32(serial.toUInt(nullptr, 16)), expected.data());
        qToLittleEndian<quint16>(6, expected.data() + 4);
        QCOMPARE(requests.first().data.mid(12, 6), expected);
    }
    if (requestType == MSG_RDM_GET) {
        // RDM GET (command class 0x20) of DEVICE_INFO (0x0060) without data.
        const QByteArray rdm = requests.first().data.mid(12);
        // In an RDM packet counted from its start code, byte 20 is the command class, bytes 21 and
        // 22 the parameter ID with the high byte first, and byte 23 the data length, here 0.
        QCOMPARE(quint8(rdm.at(20)), quint8(0x20));
        QCOMPARE(rdm.mid(21, 3), QByteArray::fromHex("006000"));
    }
}

void tst_ReadDiscovery::pingOfSilentFixtureFailsAfterOneRequest()
{
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QSignalSpy pings(m_read, &VexaReadInterface::signalPingReply);
    // In the fixture range, but no such fixture behind the supply.
    const quint32 sequence = m_read->ping(supplyAIp(), QStringLiteral("7E2000AA"));
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(failed, sequence));
    // Leaves time for a repeated request or a second failure, both of which the counts below rule
    // out.
    QTest::qWait(400);
    QCOMPARE(rowsFor(failed, sequence).size(), 1);
    QVERIFY(rowsFor(pings, sequence).isEmpty());
    QCOMPARE(received(m_sim, m_since, MSG_EE_READ).size(), 1);
}

void tst_ReadDiscovery::pingAnsweredForAnotherSerialStaysPending()
{
    QSignalSpy pings(m_read, &VexaReadInterface::signalPingReply);
    QSignalSpy replies(m_read, &VexaReadInterface::signalDiscoverReply);
    // A supply serial that supply B does not have: its reply reports 7E100002.
    const quint32 sequence = m_read->ping(supplyBIp(), QStringLiteral("7E100009"));
    QVERIFY(sequence != 0);
    // Waits for the discovery reply first, because the missing ping reply means something only
    // after the answer has been handled.
    QVERIFY(waitForSequence(replies, sequence));
    QTest::qWait(300);
    QVERIFY(rowsFor(pings, sequence).isEmpty());
}

void tst_ReadDiscovery::pingWithUnreadableSerialSendsNothing()
{
    QCOMPARE(m_read->ping(supplyAIp(), QStringLiteral("not-hex")), 0u);
    // This text is valid hex, unlike the one above, but serial 0 is refused as well.
    QCOMPARE(m_read->ping(supplyAIp(), QStringLiteral("0")), 0u);
    QTest::qWait(200);
    QVERIFY(m_sim.log({{QStringLiteral("since"), m_since}, {QStringLiteral("port"), 6038}}).isEmpty());
}

// Discovery by address runs in two steps. The call sends a discovery and connects
// signalDiscoverReply to triggerDiscoverLights, which then starts the light scan with the version
// found in the reply. The connection is still in place when this case ends.
void tst_ReadDiscovery::lightsByAddressFollowTheDiscoveryReply()
{
    QSignalSpy lights(m_read, &VexaReadInterface::signalDiscoverLightsReply);
    QSignalSpy complete(m_read, &VexaReadInterface::signalDiscoverLightsComplete);
    const quint32 sequence = m_read->discoverLights(controllerIp());
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(complete, sequence));

    const auto discovery = received(m_sim, m_since, MSG_DISCOVERY, controllerIp());
    QCOMPARE(discovery.size(), 1);
    // Temporary address 10.1.250.250.
    QCOMPARE(discovery.first().data.mid(12), QByteArray::fromHex("0a01fafa"));
    // The reply's protocol version 3 chose the blink scan 2, under the
    // discovery's sequence number; the controller has no lights.
    const auto scans = received(m_sim, m_since, MSG_BLINK_SCAN2, controllerIp());
    QCOMPARE(scans.size(), 1);
    QCOMPARE(scans.first().seq, sequence);
    QVERIFY(lightRows(lights, sequence).isEmpty());
}

void tst_ReadDiscovery::nodeGroupPing()
{
    // Pseudo serial of the node chain on port 1 of supply A: the address
    // without dots, then the port.
    QString pseudo = supplyAIp();
    pseudo.remove(QLatin1Char('.'));
    pseudo += QLatin1Char('1');
    QSignalSpy pings(m_read, &VexaReadInterface::signalPingReply);
    const quint32 sequence = m_read->ping(supplyAIp(), pseudo);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(pings, sequence));
    const auto row = rowsFor(pings, sequence).first();
    QCOMPARE(row.at(1).toString(), supplyAIp());
    QCOMPARE(row.at(2).toString(), pseudo);

    // The light discovery by address stays connected until its caller ends it.
    QVERIFY(QObject::disconnect(
        m_read, SIGNAL(signalDiscoverReply(quint32, QString, QString, QString, QString, QString, QString, QString)),
        m_read, SLOT(triggerDiscoverLights(quint32, QString, QString, QString, QString, QString, QString, QString))));
}

void tst_ReadDiscovery::eachLightDiscoveryByAddressAddsOneTrigger()
{
    // Each call adds its own connection, so two replies times two triggers give four scans. A
    // trigger left over from an earlier case would raise that to six.
    const quint32 first = m_read->discoverLights(controllerIp());
    const quint32 second = m_read->discoverLights(controllerIp());
    QVERIFY(first != 0 && second != 0);
    // Each discovery reply starts one blink scan per call made so far.
    QVERIFY(QTest::qWaitFor([&] { return received(m_sim, m_since, MSG_BLINK_SCAN2).size() >= 4; }, 5000));
    QTest::qWait(300);
    const auto scans = received(m_sim, m_since, MSG_BLINK_SCAN2, controllerIp());
    QCOMPARE(scans.size(), 4);
    // A trigger uses the number of the reply that set it off. The first reply therefore yields two
    // scans under its number, and the second reply accounts for the other two.
    int underFirst = 0;
    for (const auto &scan : scans)
        underFirst += scan.seq == first ? 1 : 0;
    QCOMPARE(underFirst, 2);

    // Removing the trigger by its signature removes every one of them.
    QVERIFY(QObject::disconnect(
        m_read, SIGNAL(signalDiscoverReply(quint32, QString, QString, QString, QString, QString, QString, QString)),
        m_read, SLOT(triggerDiscoverLights(quint32, QString, QString, QString, QString, QString, QString, QString))));
    // A new mark is needed because the four scans above lie after m_since and would spoil the
    // check for no scans.
    const qint64 since = m_sim.mark();
    QSignalSpy replies(m_read, &VexaReadInterface::signalDiscoverReply);
    const quint32 plain = m_read->discoverDevices(controllerIp(), true);
    QVERIFY(waitForSequence(replies, plain));
    // A surviving trigger would send its scan only after the reply, so the log is read after a
    // pause.
    QTest::qWait(300);
    QVERIFY(received(m_sim, since, MSG_BLINK_SCAN2).isEmpty());
}

void tst_ReadDiscovery::refusedRequests_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("discover ports") << QStringLiteral("ports");
    QTest::newRow("discover lights") << QStringLiteral("lights");
    QTest::newRow("discover lights by address") << QStringLiteral("lightsByAddress");
    QTest::newRow("discover devices") << QStringLiteral("devices");
    QTest::newRow("fixture ping") << QStringLiteral("ping");
}

void tst_ReadDiscovery::refusedRequests()
{
    QFETCH(QString, operation);
    // Outside the selected interface's subnet: the network manager sends nothing.
    const QString outside = QStringLiteral("10.0.0.5");
    QSignalSpy errors(m_read, &VexaReadInterface::signalErrorNetwork);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    // Starts at a value other than 0 so that a result of 0 can only come from the call.
    quint32 result = 1;
    if (operation == QLatin1String("ports"))
        result = m_read->discoverPorts(outside);
    else if (operation == QLatin1String("lights"))
        result = m_read->discoverLights(outside, 2, 0);
    else if (operation == QLatin1String("lightsByAddress"))
        result = m_read->discoverLights(outside);
    else if (operation == QLatin1String("devices"))
        result = m_read->discoverDevices(outside, true);
    else
        result = m_read->ping(outside, FIXTURE_1);

    if (operation == QLatin1String("ping"))
        QVERIFY(result != 0); // a ping returns its number even when not sent
    else
        QCOMPARE(result, 0u);
    QVERIFY(!errors.isEmpty());
    // The error signal names the address that could not be used, so a caller can tell which
    // request it concerns.
    QCOMPARE(errors.last().at(0).toString(), outside);
    // Nothing was left waiting for a reply.
    QTest::qWait(600);
    // An unanswered request that had been registered would end in signalReadFailed. This holds for
    // the ping too, although it returned a number.
    QVERIFY(failed.isEmpty());
    QVERIFY(received(m_sim, m_since, MSG_DISCOVERY, outside).isEmpty());
}

// The tests need an event loop for sockets and timers but no windows, so a QCoreApplication is
// enough. The moc include below is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(tst_ReadDiscovery)
#include "tst_readdiscovery.moc"
