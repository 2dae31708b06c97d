// Tavix gateway lookup against the gateway peer of the test network: mDNS
// answer, TCP connection, driver lists, serial numbers and status.

#include "ControllerPeer.h"
#include "DnsDatagrams.h"
#include "dictionary/TimeScale.h"
#include "network/DNSPayload.h"
#include "network/DiscoverDrivers.h"
#include "network/NetworkManager.h"
#include "network/TCPSocket.h"
#include "network/TavixInterface.h"
#include "testnet/SimulatorClient.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <memory>

using Properties = QMap<QString, QString>;

namespace {

// `extra` carries special behaviour of one driver, such as a delayed or missing answer. The named
// arguments are inserted last and so replace members of the same name in it.
QJsonObject driver(int channel, int shortAddress, qint64 serial, int status, QJsonObject extra = {})
{
    extra.insert("channel", channel);
    extra.insert("short", shortAddress);
    extra.insert("serial", serial);
    extra.insert("status", status);
    return extra;
}

QJsonObject gateway(const QString &ip, const QJsonArray &drivers, QJsonObject extra = {})
{
    extra.insert("ip", ip);
    if (!extra.contains("port"))
        extra.insert("port", 5000);
    if (!extra.contains("name"))
        extra.insert("name", "GXRN-" + ip.section('.', 3));
    if (!extra.contains("txt"))
        extra.insert("txt", QJsonArray{"SN=4000", "DC=100", "BN=12"});
    extra.insert("drivers", drivers);
    return extra;
}

QJsonObject config(const QJsonArray &gateways)
{
    return QJsonObject{{"gateways", gateways}};
}

bool isEvent(const QJsonObject &e, const char *name)
{
    return e.value(QLatin1String("event")).toString() == QLatin1String(name);
}

// (first, last) of every request of one operation and sub-operation, in order.
QList<QPair<int, int>> ranges(nettest::ControllerPeer &peer, int op, int sub)
{
    // In these tests operation 0x84 with sub-operation 4 asks for a driver list and with 11 for a
    // serial number. 0x82 asks for status; its sub-operation is not compared, so callers pass 0.
    // The order is kept because several tests check the sequence of requests.
    QList<QPair<int, int>> out;
    for (const QJsonObject &e : peer.events("tcp_request"))
        if (e.value("op").toInt() == op && (op == 0x82 || e.value("sub").toInt() == sub))
            out << qMakePair(e.value("first").toInt(), e.value("last").toInt());
    return out;
}

// mDNS answers written by hand, names uncompressed, class IN with the
// cache-flush bit (PTR without it).
using namespace dnswire;

// Type 12. The owner is the service and the data names the instance. Several devices share the
// service name, so the cache-flush bit must stay off: class 1. A TTL of 0 is a goodbye, which
// withdraws the record.
QByteArray ptrRR(const QByteArray &name, quint32 ttl = 4500)
{
    return record(tavixService(), 12, instanceName(name), ttl, 1);
}

// Type 33: priority 0, weight 0, port and target host, the numbers as 16-bit big-endian, so port
// 5000 is 13 88. All instances point to the one host "gw".
QByteArray srvRR(const QByteArray &name, quint16 port, quint32 ttl = 120)
{
    return record(instanceName(name), 33, be16(0) + be16(0) + be16(port) + hostName("gw"), ttl);
}

// Type 16. Each string goes in with its length byte before it: "SN=1" becomes 04 and the four
// characters.
QByteArray txtRR(const QByteArray &name, const QList<QByteArray> &strings, quint32 ttl = 4500)
{
    QByteArray data;
    for (const QByteArray &s : strings)
        data += label(s);
    return record(instanceName(name), 16, data, ttl);
}

QByteArray aRR(const QString &address)
{
    QByteArray data(4, '\0');
    qToBigEndian(QHostAddress(address).toIPv4Address(), data.data());
    return record(hostName("gw"), 1, data, 120);
}

// The flags 0x8400 mark an authoritative response: 0x8000 for response, 0x0400 for authoritative.
// There is no question, and the answer count is the number of records, so each list entry must be
// exactly one record.
QByteArray answer(const QList<QByteArray> &records)
{
    return messageHeader(0, 0x8400, 0, quint16(records.size()), 0, 0) + records.join();
}

// Every open descriptor of this process is an entry in /proc/self/fd. Reading the directory takes
// one itself, so only the difference of two calls has a meaning.
int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Runs the event loop until the lookup says it is over.
bool waitFinished(QSignalSpy &finished, int timeoutMs = 20000)
{
    // The count is looked at first: wait() waits for a further emission and would run into the
    // time-out if the lookup had ended already.
    return finished.count() > 0 || finished.wait(timeoutMs);
}

// The text `of` makes of each signal a spy caught, sorted.
template <typename Text>
QStringList sortedTexts(const QSignalSpy &spy, Text of)
{
    // Gateways may answer in any order; sorting makes the list comparable with a fixed one.
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts << of(arguments);
    texts.sort();
    return texts;
}

} // namespace

// A test makes a TavixInterface, puts spies on its signals, starts a lookup and waits for
// finished(). Most run it against a gateway peer; answersOverTheWindow() and
// boundedGatewaysAndConnections() raise NetworkManager's dnsMessageReceived themselves, which
// gives them control over the content and time of each datagram.
class tst_TavixInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fullLookup();
    void gatewaysOnly();
    void standardAnswers();
    void gatewaysSharingAHost();
    void lastSerialTimeoutStillReadsStatus();
    void lateSerialReplySkipsNoDriver();
    void statusTimeouts();
    void readFromDriver();
    void targetGateway();
    void noGateway();
    void answerToTheSecondQuestion();
    void tcpSocket();
    void answersOverTheWindow_data();
    void answersOverTheWindow();
    void boundedGatewaysAndConnections();
};

void tst_TavixInterface::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network");
    NetworkManager *manager = NetworkManager::getInstance();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
    // Shortens the lookup's waiting times so that tests which wait for a time-out stay quick. The
    // delays written in the tests are real milliseconds and fit this factor; changing it means
    // checking them too.
    TimeScale::setFactor(0.25);
}

// Runs after each test, a failed one included, so the factor 0.5 of lateSerialReplySkipsNoDriver()
// does not reach the tests after it.
void tst_TavixInterface::cleanup()
{
    TimeScale::setFactor(0.25);
}

void tst_TavixInterface::fullLookup()
{
    // One good gateway, answering twice; four whose answers must be ignored.
    nettest::ControllerPeer peer;
    // One channel for each range the lookup asks: 7 in 1 to 64, 70 in 65 to 128, 130 in 129 to
    // 192, 195 in 193 to 198. The serial numbers cover unknown (-1), ordinary values and the
    // largest signed 64-bit number, which must not lose digits on the way.
    const QJsonArray drivers{driver(7, 5, -1, 0x06), driver(70, 9, 1234, 0x01), driver(130, 0, 99, 0x04),
                             driver(195, 63, 0x7FFFFFFFFFFFFFFF, 0x00)};
    // Why the four are ignored: flags 0x0400 lack the response bit 0x8000, two have a header count
    // of their own, and the last announces no serial number. The first three have a serial number,
    // so they could not be missing for lack of one.
    QVERIFY2(peer.start("tavix_peer.py",
                        config({
                            gateway("198.51.100.40", drivers, {{"copies", 2}}),
                            gateway("198.51.100.41", drivers, {{"flags", 0x0400}, {"txt", QJsonArray{"SN=4100"}}}),
                            gateway("198.51.100.42", drivers, {{"ancount", 3}, {"txt", QJsonArray{"SN=4200"}}}),
                            gateway("198.51.100.43", drivers, {{"qdcount", 1}, {"txt", QJsonArray{"SN=4300"}}}),
                            gateway("198.51.100.44", drivers, {{"txt", QJsonArray{"DC=100", "BN=3"}}}),
                        })),
             qPrintable(peer.errors()));

    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy serials(&lookup, &TavixInterface::signalDriverDiscovered);
    QSignalSpy status(&lookup, &TavixInterface::signalReadDriverStatus);
    QSignalSpy failed(&lookup, &TavixInterface::signalReadFailed);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    // With true the lookup goes on from the gateways to driver lists, serial numbers and status;
    // with false it ends after the gateways.
    lookup.startLookup(true);
    QVERIFY(waitFinished(finished));

    // The good gateway sent its answer twice and is still reported once.
    QCOMPARE(gateways.count(), 1);
    const QList<QVariant> g = gateways.at(0);
    QCOMPARE(g.at(0).toString(), QStringLiteral("198.51.100.40"));
    QCOMPARE(g.at(1).toString(), QStringLiteral("5000"));
    QCOMPARE(g.at(2).toString(), QStringLiteral("GXRN-40"));
    QCOMPARE(g.at(3).toString(), QStringLiteral("4000"));
    QCOMPARE(g.at(4).value<Properties>(),
             (Properties{{"Port", "5000"}, {"Box Number", "12"}, {"Device code", DNSPayload::deviceCodeName(100)}}));

    // The ignored gateways are not merely unreported: no connection to them is tried.
    const QList<QJsonObject> connects = peer.events("tcp_connect");
    QCOMPARE(connects.size(), 1);
    QCOMPARE(connects.first().value("ip").toString(), QStringLiteral("198.51.100.40"));

    // The driver lists, range by range, each after the previous was answered.
    QCOMPARE(ranges(peer, 0x84, 4), (QList<QPair<int, int>>{{1, 64}, {65, 128}, {129, 192}, {193, 198}}));
    // The peer works out the checksum of each request itself; a failure prints the bytes.
    for (const QJsonObject &e : peer.events("tcp_request"))
        QVERIFY2(e.value("checksum_ok").toBool(), qPrintable(e.value("data").toString()));

    QCOMPARE(serials.count(), 4);
    QCOMPARE(failed.count(), 0);
    // Keyed by the driver's name, which holds the channel, so the checks do not hang on the order
    // of the signals. For channel 7 the substitute serial number is box 12, short address 5 and
    // channel 7 written one after the other: "1257".
    QMap<QString, QList<QVariant>> byName;
    for (const QList<QVariant> &s : serials)
        byName.insert(s.at(1).toString(), s);
    // Unknown serial number: box number, short address and channel.
    QCOMPARE(byName.value("DALI Ballast 7").at(3).toString(), QStringLiteral("1257"));
    QCOMPARE(byName.value("DALI Ballast 7").at(2).value<quint8>(), quint8(5));
    QCOMPARE(byName.value("DALI Ballast 70").at(3).toString(), QStringLiteral("1234"));
    QCOMPARE(byName.value("DALI Ballast 195").at(3).toString(), QStringLiteral("9223372036854775807"));
    QCOMPARE(byName.value("DALI Ballast 130").at(0).toString(), QStringLiteral("198.51.100.40"));
    // Serial numbers and status are asked one driver at a time, in list order.
    const QList<QPair<int, int>> serialAsks = ranges(peer, 0x84, 11);
    QCOMPARE(serialAsks.size(), 4);
    // Status is asked for the same channels in the same order as the serial numbers.
    QCOMPARE(ranges(peer, 0x82, 0), serialAsks);

    QCOMPARE(status.count(), 4);
    // The substitute "1257" serves as the serial number in the status signal too, so a receiver
    // can match the two signals.
    QMap<QString, Properties> statusBySerial;
    for (const QList<QVariant> &s : status) {
        QCOMPARE(s.at(0).toString(), QStringLiteral("198.51.100.40"));
        statusBySerial.insert(s.at(1).toString(), s.at(2).value<Properties>());
    }
    // Channel 7 has status 0x06: bit 0 clear is ballast OK, bit 1 set is a lamp failure, bit 2 set
    // is lamp on.
    QCOMPARE(statusBySerial.value("1257"),
             (Properties{{"Ballast Status", "OK"},
                         {"Lamp Failure", "YES"},
                         {"Lamp Status", "ON"},
                         {"DALI address", "5"},
                         {"DMX Address", "5"},
                         {"Channel number", "7"}}));
    // Status 0x01 is the opposite case: only bit 0 is set, so the ballast is BAD, with no lamp
    // failure and the lamp off.
    QCOMPARE(statusBySerial.value("1234"),
             (Properties{{"Ballast Status", "BAD"},
                         {"Lamp Failure", "NO"},
                         {"Lamp Status", "OFF"},
                         {"DALI address", "9"},
                         {"DMX Address", "9"},
                         {"Channel number", "70"}}));
    // finished() must come once only, even with several stages and four drivers behind it.
    QCOMPARE(finished.count(), 1);
}

void tst_TavixInterface::gatewaysOnly()
{
    // Run as the scan command runs it: in a worker thread of its own, the
    // results queued to this thread.
    nettest::ControllerPeer peer;
    QVERIFY2(peer.start("tavix_peer.py", config({gateway("198.51.100.45", {driver(3, 1, 5, 0)})})),
             qPrintable(peer.errors()));
    QThread worker;
    QObject context;
    context.moveToThread(&worker);
    worker.start();
    // Created by a call that runs in the worker, because a QObject belongs to the thread that
    // makes it. Made here, its slots would run on the test's thread.
    std::unique_ptr<TavixInterface> lookup;
    QMetaObject::invokeMethod(
        &context, [&] { lookup = std::make_unique<TavixInterface>(); }, Qt::BlockingQueuedConnection);
    QVERIFY(lookup);
    // Lives on the test's thread, so the two lambdas connected through it are queued there and can
    // change `reported` and `ended` without a lock.
    QObject receiver;
    QList<Properties> reported;
    bool ended = false;
    connect(lookup.get(), &TavixInterface::signalDiscoveredDaliDevice, &receiver,
            [&](QString, QString, QString, QString, Properties properties) { reported << properties; });
    connect(lookup.get(), &TavixInterface::finished, &receiver, [&] { ended = true; });
    // The lookup lives in the worker, so this call is queued and returns at once. The results
    // arrive while the wait below runs this thread's event loop.
    QMetaObject::invokeMethod(lookup.get(), [&] { lookup->startLookup(false); });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().value("Box Number"), QStringLiteral("12"));
    QCOMPARE(peer.events("tcp_connect").size(), 1); // connected, but never asked anything
    QCOMPARE(peer.events("tcp_request").size(), 0);
    // The question and its second asking, a second later; no more.
    QCOMPARE(peer.events("mdns_query").size(), 2);
    // The lookup is destroyed on its own thread, and the call blocks until that is done. It must
    // come before quit(): without the worker's event loop the call would never run.
    QMetaObject::invokeMethod(
        lookup.get(), [&] { lookup.reset(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    QVERIFY(worker.wait(5000));
}

void tst_TavixInterface::standardAnswers()
{
    // The AA bit and a question do not matter; keys match in any case; a
    // query or an error response is no answer.
    nettest::ControllerPeer peer;
    // The flags in bits: 0x8000 is a response without the authoritative bit and is taken. 0x0000
    // is a query and 0x8403 a response with error code 3; both are dropped although they carry a
    // serial number.
    QVERIFY2(peer.start("tavix_peer.py",
                        config({gateway("198.51.100.53", {}, {{"flags", 0x8000}, {"txt", QJsonArray{"sn=5300"}}}),
                                gateway("198.51.100.54", {}, {{"question", true}, {"txt", QJsonArray{"Sn=5400"}}}),
                                gateway("198.51.100.55", {}, {{"flags", 0x0000}, {"txt", QJsonArray{"SN=5500"}}}),
                                gateway("198.51.100.56", {}, {{"flags", 0x8403}, {"txt", QJsonArray{"SN=5600"}}}),
                                // The target's address is off the link: the sender it stays.
                                gateway("198.51.100.58", {}, {{"target_a", "203.0.113.9"}, {"txt", QJsonArray{"SN=5800"}}}),
                                // A text record alone is no gateway, and does not hide the full answer.
                                gateway("198.51.100.59", {}, {{"txt_only_first", true}, {"txt", QJsonArray{"SN=5900"}}})})),
             qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(false);
    QVERIFY(waitFinished(finished));
    // Written as "address:port serial", so a wrong address, port or serial number shows in one
    // comparison.
    const QStringList taken = sortedTexts(gateways, [](const QList<QVariant> &g) {
        return g.at(0).toString() + ":" + g.at(1).toString() + " " + g.at(3).toString();
    });
    QCOMPARE(taken, (QStringList{"198.51.100.53:5000 5300", "198.51.100.54:5000 5400", "198.51.100.58:5000 5800",
                                 "198.51.100.59:5000 5900"}));
}

void tst_TavixInterface::gatewaysSharingAHost()
{
    // Two gateways on one address, each on its port: both are taken and each
    // driver is read over its own gateway's connection.
    nettest::ControllerPeer peer;
    // Both gateways have the same address and a driver on the same channel 3. Only the port tells
    // them apart, so a lookup that kept gateways by address would lose one.
    QVERIFY2(peer.start("tavix_peer.py",
                        config({gateway("198.51.100.57", {driver(3, 1, 333, 0)},
                                        {{"name", "GXRN-57a"}, {"txt", QJsonArray{"SN=5700", "BN=1"}}}),
                                gateway("198.51.100.57", {driver(3, 2, 444, 0)},
                                        {{"name", "GXRN-57b"}, {"port", 5001}, {"txt", QJsonArray{"SN=5701", "BN=2"}}})})),
             qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy serials(&lookup, &TavixInterface::signalDriverDiscovered);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(true);
    QVERIFY(waitFinished(finished));
    const QStringList taken = sortedTexts(gateways, [](const QList<QVariant> &g) {
        return g.at(1).toString() + " " + g.at(2).toString() + " " + g.at(3).toString();
    });
    QCOMPARE(taken, (QStringList{"5000 GXRN-57a 5700", "5001 GXRN-57b 5701"}));
    // Short address and serial number in pairs: reading a driver over the other gateway's
    // connection would give "1=444" or "2=333".
    const QStringList read = sortedTexts(serials, [](const QList<QVariant> &s) {
        return QString::number(s.at(2).value<quint8>()) + "=" + s.at(3).toString();
    });
    QCOMPARE(read, (QStringList{"1=333", "2=444"}));
}

void tst_TavixInterface::lastSerialTimeoutStillReadsStatus()
{
    nettest::ControllerPeer peer;
    QVERIFY2(
        peer.start("tavix_peer.py",
                   config({gateway("198.51.100.46",
                                   {driver(3, 1, 3003, 0x04), driver(70, 9, 0, 0x02, {{"silent_serial", true}})})})),
        qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy serials(&lookup, &TavixInterface::signalDriverDiscovered);
    QSignalSpy failed(&lookup, &TavixInterface::signalReadFailed);
    QSignalSpy status(&lookup, &TavixInterface::signalReadDriverStatus);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(true);
    QVERIFY(waitFinished(finished));

    // Channel 3 answers with its serial number and channel 70 stays silent, so there is one result
    // and one failure. The failure names the gateway, the serial number, empty as none was read,
    // and short address 9.
    QCOMPARE(serials.count(), 1);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("198.51.100.46"));
    QCOMPARE(failed.at(0).at(1).toString(), QString()); // never read
    QCOMPARE(failed.at(0).at(2).value<quint8>(), quint8(9));
    // The last driver's silence does not end the lookup: both get their status.
    QCOMPARE(ranges(peer, 0x82, 0), (QList<QPair<int, int>>{{3, 3}, {70, 70}}));
    // A driver without a serial number still gets its status signal, with the serial number left
    // empty. Channel 70's status 0x02 has only bit 1 set, the lamp failure.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(0).at(1).toString(), QStringLiteral("3003"));
    QCOMPARE(status.at(1).at(1).toString(), QString());
    QCOMPARE(status.at(1).at(2).value<Properties>().value("Lamp Failure"), QStringLiteral("YES"));
}

void tst_TavixInterface::lateSerialReplySkipsNoDriver()
{
    // Stage window 1000 ms: channel 3 answers after 1300 ms (after its
    // time-out, while channel 70 is being read), channel 70 after 700 ms.
    TimeScale::setFactor(0.5);
    // The times from the first request: channel 3 is given up at 1000 ms and channel 70 asked; the
    // late answer for 3 comes at 1300; the answer for 70 comes at 1700, inside its own window,
    // which ends at 2000. Taking the late answer for that of channel 70 would give 70 a wrong
    // number or pass it over.
    nettest::ControllerPeer peer;
    QVERIFY2(
        peer.start("tavix_peer.py",
                   config({gateway("198.51.100.47",
                                   {driver(3, 1, 3003, 0, {{"serial_delay_ms", 1300}}),
                                    driver(70, 2, 7070, 0, {{"serial_delay_ms", 700}}), driver(100, 3, 1100, 0)})})),
        qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy serials(&lookup, &TavixInterface::signalDriverDiscovered);
    QSignalSpy failed(&lookup, &TavixInterface::signalReadFailed);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(true);
    QVERIFY(waitFinished(finished, 30000));

    // Only channel 3 failed; it is the driver with short address 1.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(2).value<quint8>(), quint8(1));
    // Not sorted: the order of the signals is part of what is checked.
    QStringList read;
    for (const QList<QVariant> &s : serials)
        read << s.at(1).toString() + "=" + s.at(3).toString();
    QCOMPARE(read, (QStringList{"DALI Ballast 70=7070", "DALI Ballast 100=1100"}));
    // Each driver is asked once. The time-out does not lead to a repeated request.
    QCOMPARE(ranges(peer, 0x84, 11), (QList<QPair<int, int>>{{3, 3}, {70, 70}, {100, 100}}));
    // The records stay in list order, one for each driver. The late 3003 is not written into the
    // first one, whose time-out has been reported already.
    QStringList recorded;
    for (const TavixDriverRecord &d : lookup.drivers())
        recorded << d.serialNumber;
    QCOMPARE(recorded, (QStringList{QString(), "7070", "1100"}));
}

void tst_TavixInterface::statusTimeouts()
{
    nettest::ControllerPeer peer;
    QVERIFY2(
        peer.start("tavix_peer.py",
                   config({gateway("198.51.100.48",
                                   {driver(3, 1, 3003, 0, {{"silent_status", true}}), driver(70, 2, 7070, 0x01)})})),
        qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy failed(&lookup, &TavixInterface::signalReadFailed);
    QSignalSpy status(&lookup, &TavixInterface::signalReadDriverStatus);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(true);
    QVERIFY(waitFinished(finished));
    // The reverse of lastSerialTimeoutStillReadsStatus(): the serial number was read before the
    // status failed, so the failure can name 3003. The silence of the first driver does not keep
    // the second from being read.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("3003"));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(1).toString(), QStringLiteral("7070"));
    QCOMPARE(status.at(0).at(2).value<Properties>().value("Ballast Status"), QStringLiteral("BAD"));
}

void tst_TavixInterface::readFromDriver()
{
    nettest::ControllerPeer peer;
    QVERIFY2(peer.start("tavix_peer.py",
                        config({gateway("198.51.100.49", {driver(17, 4, 1717, 0x04), driver(18, 5, 1818, 0x04)})})),
             qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy serials(&lookup, &TavixInterface::signalDriverDiscovered);
    QSignalSpy status(&lookup, &TavixInterface::signalReadDriverStatus);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    // Address, port, box number and channel are all given as text. With them known, the lookup
    // needs no gateway search.
    lookup.readFromDriver("label", "198.51.100.49", "5000", "12", "17");
    QVERIFY(waitFinished(finished));
    // The gateway also has channel 18. Only channel 17 may be asked for at any stage, so the usual
    // ranges starting at 1 to 64 must not appear.
    QCOMPARE(ranges(peer, 0x84, 4), (QList<QPair<int, int>>{{17, 17}})); // no further range
    QCOMPARE(ranges(peer, 0x84, 11), (QList<QPair<int, int>>{{17, 17}}));
    QCOMPARE(ranges(peer, 0x82, 0), (QList<QPair<int, int>>{{17, 17}}));
    // No mDNS question at all: the connection goes straight to the address given.
    QCOMPARE(peer.events("mdns_query").size(), 0);
    QCOMPARE(serials.count(), 1);
    QCOMPARE(serials.at(0).at(3).toString(), QStringLiteral("1717"));
    QCOMPARE(status.count(), 1);
}

void tst_TavixInterface::targetGateway()
{
    // Two gateways answer; only the one asked for is taken and read.
    nettest::ControllerPeer peer;
    QVERIFY2(peer.start(
                 "tavix_peer.py",
                 config({gateway("198.51.100.51", {driver(3, 1, 5151, 0)}, {{"txt", QJsonArray{"SN=5100", "BN=1"}}}),
                         gateway("198.51.100.52", {driver(4, 2, 5252, 0)}, {{"txt", QJsonArray{"SN=5200", "BN=2"}}})})),
             qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy serials(&lookup, &TavixInterface::signalDriverDiscovered);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    // Takes the gateway's address and reads its drivers. The gateway is still found through mDNS,
    // and answers from other addresses are dropped.
    lookup.discoverDrivers(QStringLiteral("198.51.100.52"), QStringLiteral("label"));
    QVERIFY(waitFinished(finished));
    QCOMPARE(gateways.count(), 1);
    QCOMPARE(gateways.at(0).at(0).toString(), QStringLiteral("198.51.100.52"));
    QCOMPARE(serials.count(), 1);
    QCOMPARE(serials.at(0).at(3).toString(), QStringLiteral("5252"));
    // The other gateway gets no connection either, not just no report.
    for (const QJsonObject &e : peer.events("tcp_connect"))
        QCOMPARE(e.value("ip").toString(), QStringLiteral("198.51.100.52"));
}

void tst_TavixInterface::noGateway()
{
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(true);
    // No peer is running, so nothing answers and the window has to end the lookup by itself.
    // Whoever waits for finished() would hang otherwise.
    QVERIFY(waitFinished(finished));
    QCOMPARE(gateways.count(), 0);
    QCOMPARE(finished.count(), 1);
}

void tst_TavixInterface::answerToTheSecondQuestion()
{
    // A gateway that answered another querier just before holds back its
    // answer to the first question; the second, within the window, gets it.
    nettest::ControllerPeer peer;
    QVERIFY2(peer.start("tavix_peer.py",
                        config({gateway("198.51.100.46", {}, {{"skip_questions", 1}, {"txt", QJsonArray{"SN=4600"}}}),
                                gateway("198.51.100.47", {}, {{"txt", QJsonArray{"SN=4700"}}})})),
             qPrintable(peer.errors()));
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    // The first gateway lets one question pass and answers the next, so it is found only if the
    // question is repeated while the window is still open.
    lookup.startLookup(false);
    QVERIFY(waitFinished(finished));
    const QStringList taken =
        sortedTexts(gateways, [](const QList<QVariant> &g) { return g.at(0).toString() + " " + g.at(3).toString(); });
    QCOMPARE(taken, (QStringList{"198.51.100.46 4600", "198.51.100.47 4700"}));
    // Both were taken, so none may be counted as left out.
    QCOMPARE(lookup.gatewaysLeftOut(), 0);
}

void tst_TavixInterface::tcpSocket()
{
    // Nothing listens on the simulator's port 9: refused at once.
    TCPSocket refused;
    refused.doConnect(testnet::simIp(), 9);
    // Checked right after doConnect(), with no event loop run between: the outcome is known when
    // the call returns. A send on the refused socket reports false.
    QVERIFY(!refused.isConnected());
    QVERIFY(!refused.sendPacket(QByteArray("x")));

    TCPSocket unused;
    QVERIFY(!unused.sendPacket(QByteArray("x"))); // never connected

    nettest::ControllerPeer peer;
    QVERIFY2(peer.start("tavix_peer.py", config({gateway("198.51.100.50", {driver(1, 1, 1, 0)})})),
             qPrintable(peer.errors()));
    TCPSocket socket;
    QSignalSpy received(&socket, &TCPSocket::messageReceived);
    // 5000 + 65536 is 70536; its low 16 bits are 5000 again, the port the peer listens on.
    socket.doConnect("198.51.100.50", 5000 + 65536); // low 16 bits used
    QVERIFY(socket.isConnected());
    // Asks device code 100, box 12 for the driver list of channels 1 to 1. The same values come
    // back in the reply below: 64 is 100 and 000c is 12.
    QVERIFY(socket.sendPacket(DiscoverDrivers(100, 12, 1, 1, 4).serialize()));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
    // The reply as the gateway sent it: header, reply code 2, channel 1 -> short address 1.
    QCOMPARE(received.at(0).at(0).toByteArray().toHex(),
             QByteArray("ac0486da000164000c02170400010001"
                        "01"
                        "06a1"));
    QCOMPARE(received.at(0).at(1).toString(), QStringLiteral("198.51.100.50"));
    // The port of the signal is the one really connected to, 5000, and not the 70536 passed in.
    QCOMPARE(received.at(0).at(2).value<quint16>(), quint16(5000));
}

void tst_TavixInterface::answersOverTheWindow_data()
{
    // Answers from the simulator's address, where nothing listens on the
    // gateway ports: each connection is refused at once. `first` arrives
    // right after the question, back to back; `later` 150 ms on, within the
    // 500 ms window.
    QTest::addColumn<QList<QByteArray>>("first");
    QTest::addColumn<QList<QByteArray>>("later");
    QTest::addColumn<QStringList>("expected"); // "port serial box"

    // The text record shared by most rows: serial number 1, box 5. Only SRV gives the port, so a
    // gateway is complete when its records have come together from all datagrams.
    const QByteArray txt = txtRR("GW", {"SN=1", "BN=5"});
    // The records of one instance are split over two datagrams and must be joined by the instance
    // name.
    QTest::newRow("PTR and SRV, then TXT and A")
        << QList<QByteArray>{answer({ptrRR("GW"), srvRR("GW", 5000)}), answer({txt, aRR(testnet::simIp())})}
        << QList<QByteArray>{} << QStringList{"5000 1 5"};
    QTest::newRow("TXT later") << QList<QByteArray>{answer({ptrRR("GW"), srvRR("GW", 5000)})}
                               << QList<QByteArray>{answer({txt})} << QStringList{"5000 1 5"};
    // Repeating the three records with TTL 0 withdraws them. Judged when the window closes, the
    // gateway is gone, although it was complete before.
    QTest::newRow("a goodbye later")
        << QList<QByteArray>{answer({ptrRR("GW"), srvRR("GW", 5000), txt})}
        << QList<QByteArray>{answer({ptrRR("GW", 0), srvRR("GW", 5000, 0), txtRR("GW", {"SN=1", "BN=5"}, 0)})}
        << QStringList{};
    // With the cache-flush bit set, the later SRV and TXT replace the earlier ones: port 5005 and
    // box 9 instead of 5000 and 5. Keeping both ports would give two gateways.
    QTest::newRow("a cache-flush update later")
        << QList<QByteArray>{answer({ptrRR("GW"), srvRR("GW", 5000), txt})}
        << QList<QByteArray>{answer({srvRR("GW", 5005), txtRR("GW", {"SN=1", "BN=9"})})} << QStringList{"5005 1 9"};
    // Both SRV records are in one datagram. The one with TTL 0 withdraws only port 5000 and must
    // not take the live 5005 with it.
    QTest::newRow("a goodbye SRV before the live one")
        << QList<QByteArray>{answer({ptrRR("GW"), srvRR("GW", 5000, 0), srvRR("GW", 5005), txt})}
        << QList<QByteArray>{} << QStringList{"5005 1 5"};
    // DNS names match regardless of letter case, so "GW", "gw", "gW" and "Gw" are one instance and
    // give one gateway.
    QTest::newRow("another letter case later")
        << QList<QByteArray>{answer({ptrRR("GW"), srvRR("GW", 5000), txt})}
        << QList<QByteArray>{answer({ptrRR("gw"), srvRR("gW", 5000), txtRR("Gw", {"SN=1", "BN=5"})})}
        << QStringList{"5000 1 5"};
    // Only the PTR record of A is withdrawn, and that is enough to drop it though its SRV and TXT
    // live on. B has no box number, hence the space at the end of the expected text.
    QTest::newRow("two gateways, one leaving")
        << QList<QByteArray>{answer({ptrRR("A"), ptrRR("B"), srvRR("A", 5001), srvRR("B", 5002)}),
                             answer({txtRR("A", {"SN=1"}), txtRR("B", {"SN=2"})})}
        << QList<QByteArray>{answer({ptrRR("A", 0)})} << QStringList{"5002 2 "};
    // Instances that can never be gateways do not hide one that comes later.
    QList<QByteArray> serialLess;
    // Complete but for the serial number, so none of the 300 can become a gateway. They arrive
    // before the real one and must not use up the room it needs.
    for (int i = 0; i < 300; ++i) {
        const QByteArray name = "NS-" + QByteArray::number(i);
        serialLess << ptrRR(name) << srvRR(name, quint16(6000 + i)) << txtRR(name, {"BN=3"});
    }
    QTest::newRow("300 instances without a serial number first")
        << QList<QByteArray>{answer(serialLess)} << QList<QByteArray>{answer({ptrRR("GW"), srvRR("GW", 5000), txt})}
        << QStringList{"5000 1 5"};
}

void tst_TavixInterface::answersOverTheWindow()
{
    QFETCH(QList<QByteArray>, first);
    QFETCH(QList<QByteArray>, later);
    NetworkManager *manager = NetworkManager::getInstance();
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    // Raises the signal a received mDNS datagram would raise, with the simulator as sender and
    // port 5353. Nothing goes over the network, so the content and order of the datagrams are
    // exact.
    const auto deliver = [manager](const QList<QByteArray> &datagrams) {
        for (const QByteArray &datagram : datagrams)
            emit manager->dnsMessageReceived(datagram, testnet::simIp(), 5353);
    };
    lookup.startLookup(false);
    // Both timers fire only once waitFinished() runs the event loop, after startLookup() has
    // returned. The lambdas hold references to locals of this function, which is still waiting
    // inside it when they run.
    QTimer::singleShot(0, &lookup, [&] { deliver(first); });
    QTimer::singleShot(150, &lookup, [&] { deliver(later); });
    QVERIFY(waitFinished(finished));
    QCOMPARE(lookup.gatewaysLeftOut(), 0);
    QStringList taken;
    for (const QList<QVariant> &g : gateways) {
        QCOMPARE(g.at(0).toString(), testnet::simIp());
        // "port serial box", as in the expected column; a missing box number leaves nothing after
        // the last space.
        taken << g.at(1).toString() + " " + g.at(3).toString() + " "
                + g.at(4).value<Properties>().value(QStringLiteral("Box Number"));
    }
    taken.sort();
    QTEST(taken, "expected");
}

void tst_TavixInterface::boundedGatewaysAndConnections()
{
    // Four datagrams of 357 instances each: one lookup takes MAX_GATEWAYS
    // gateways, and every connection it made (all refused) is closed at the end.
    const int before = openFiles();
    // The datagrams are handed in through the manager's signal, as in answersOverTheWindow().
    NetworkManager *manager = NetworkManager::getInstance();
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(false);
    QTimer::singleShot(0, &lookup, [&] {
        // Each datagram holds 357 * 3 = 1071 records. The names carry both counters, as in
        // "GW-2-17", so all 1428 instances differ, while the ports start at 5000 again in each
        // datagram. Each one has a serial number and counts as a possible gateway.
        for (int d = 0; d < 4; ++d) {
            QList<QByteArray> records;
            for (int i = 0; i < 357; ++i) {
                const QByteArray name = "GW-" + QByteArray::number(d) + "-" + QByteArray::number(i);
                records << ptrRR(name) << srvRR(name, quint16(5000 + i)) << txtRR(name, {"SN=" + name});
            }
            emit manager->dnsMessageReceived(answer(records), testnet::simIp(), 5353);
        }
    });
    QVERIFY(waitFinished(finished, 60000));
    // The bound holds however many answer. Taken and left out together must come to 4 * 357 =
    // 1428, so no instance goes missing without being counted.
    QCOMPARE(gateways.count(), TavixInterface::MAX_GATEWAYS);
    // Every other one is counted: those beyond the bound, and those the
    // answer table had no room for.
    QCOMPARE(lookup.gatewaysLeftOut(), 4 * 357 - TavixInterface::MAX_GATEWAYS);
    // Measured while `lookup` still exists: the connections must have been closed when finished()
    // came and not first by the destructor. A descriptor left open for each connection would show
    // as growth beyond the small margin.
    QVERIFY2(openFiles() <= before + 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(openFiles())));
}

QTEST_GUILESS_MAIN(tst_TavixInterface)
#include "tst_TavixInterface.moc"
