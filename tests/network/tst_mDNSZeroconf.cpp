// The gateway lookup against python3-zeroconf, a standard mDNS responder in
// the device namespace: many gateways with long text records (its answer
// spans several datagrams, an instance's records split between them), a
// gateway that leaves and one that changes its port and box number while the
// lookup listens, an answer datagram lost on the way (nftables drops it as
// it arrives here), 300 instances without a serial number answering before a
// gateway, and a gateway on a second link of this host, which is not the
// selected network. Skipped when python3-zeroconf is not installed.

#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "network/TavixInterface.h"
#include "testnet/SimulatorClient.h"

#include <QDeadlineTimer>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr const char *kPython = "/usr/bin/python3";
const QString kFarLocal = QStringLiteral("192.0.2.1");
const QString kFarGateway = QStringLiteral("192.0.2.9");

bool run(const QStringList &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        qWarning().noquote() << command.join(' ') << "failed:" << process.readAll();
        return false;
    }
    return true;
}

// nftables here: the first mDNS datagram from one address is dropped as it
// arrives, the rest pass.
bool nft(const QStringList &arguments, const QByteArray &input = {}, QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("nft"), arguments);
    process.write(input);
    process.closeWriteChannel();
    const bool ok = process.waitForFinished(10000) && process.exitCode() == 0;
    if (output)
        *output = process.readAll();
    return ok;
}

bool dropFirstDatagramFrom(const QString &address)
{
    const QString rules = QStringLiteral("table ip vexa_loss {\n"
                                         "  set dropped { type ipv4_addr; flags dynamic; }\n"
                                         "  chain input {\n"
                                         "    type filter hook input priority 0;\n"
                                         "    ip saddr @dropped accept\n"
                                         "    ip saddr %1 udp sport 5353 add @dropped { ip saddr } counter drop\n"
                                         "  }\n"
                                         "}\n")
                              .arg(address);
    return nft({QStringLiteral("-f"), QStringLiteral("-")}, rules.toUtf8());
}

// The datagrams dropped; the rule goes.
QByteArray endDrop()
{
    QByteArray listed;
    nft({"list", "table", "ip", "vexa_loss"}, {}, &listed);
    nft({"delete", "table", "ip", "vexa_loss"});
    return listed;
}

// One zeroconf_gateways.py in the device namespace.
class Responder
{
public:
    bool start(const QStringList &arguments)
    {
        const QString script = qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/network/zeroconf_gateways.py");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                          qEnvironmentVariable("VEXA_TESTNET_SIM_NS"),
                                                          QString::fromLatin1(kPython), script}
                                                  + arguments);
        return waitFor("ready", 60000);
    }

    bool waitFor(const QByteArray &line, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_output.contains(line)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                qWarning().noquote() << "zeroconf responder:" << m_output << m_process.readAllStandardError();
                return false;
            }
            m_process.waitForReadyRead(50);
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }

    void send(const QByteArray &command) { m_process.write(command + '\n'); }

    ~Responder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// "<port> <serial> <box>" of every gateway taken, sorted, and the addresses.
struct Taken
{
    QStringList gateways;
    QSet<QString> addresses;
};

Taken taken(const QSignalSpy &spy)
{
    Taken out;
    for (const QList<QVariant> &g : spy) {
        out.gateways << g.at(1).toString() + " " + g.at(3).toString() + " "
                + g.at(4).value<QMap<QString, QString>>().value(QStringLiteral("Box Number"));
        out.addresses.insert(g.at(0).toString());
    }
    out.gateways.sort();
    return out;
}

// Runs `lookup` to its end under the drop rule, then ends the rule: exactly
// one datagram was lost.
void runLosingOne(TavixInterface &lookup)
{
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(false);
    QVERIFY(finished.wait(60000));
    const QByteArray listed = endDrop();
    QVERIFY2(listed.contains("counter packets 1 "), listed.constData());
}

} // namespace

class tst_mDNSZeroconf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void manyGateways_data();
    void manyGateways();
    void laterWordsOfAResponder();
    void lostAnswerDatagram();
    void serialLessInstancesFirst();
    void otherLinkIsNotListed();
};

void tst_mDNSZeroconf::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network");
    if (!run({QString::fromLatin1(kPython), QStringLiteral("-c"), QStringLiteral("import zeroconf")}))
        QSKIP("python3-zeroconf is not installed");
    // A second link of this host, before the network manager lists the
    // interfaces: vexa1 192.0.2.1 here, its peer 192.0.2.9 in the device namespace.
    const QString simNs = qEnvironmentVariable("VEXA_TESTNET_SIM_NS");
    QVERIFY(run({"ip", "link", "add", "vexa1", "type", "veth", "peer", "name", "vexa1p"}));
    QVERIFY(run({"ip", "link", "set", "vexa1p", "netns", simNs}));
    QVERIFY(run({"ip", "addr", "add", kFarLocal + "/24", "dev", "vexa1"}));
    QVERIFY(run({"ip", "link", "set", "vexa1", "up"}));
    QVERIFY(run({"ip", "netns", "exec", simNs, "ip", "addr", "add", kFarGateway + "/24", "dev", "vexa1p"}));
    QVERIFY(run({"ip", "netns", "exec", simNs, "ip", "link", "set", "vexa1p", "up"}));
    QTRY_VERIFY_WITH_TIMEOUT(QNetworkInterface::interfaceFromName("vexa1").flags().testFlag(QNetworkInterface::IsRunning),
                             10000);

    // The other link is selected first: its mDNS sockets stay in the group
    // and read what arrives there.
    NetworkManager *manager = NetworkManager::getInstance();
    manager->selectNic(kFarLocal);
    QCOMPARE(manager->getSelectedNicIp(), kFarLocal);
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
}

void tst_mDNSZeroconf::cleanup()
{
    TimeScale::setFactor(1.0);
}

void tst_mDNSZeroconf::manyGateways_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("txtBytes");
    QTest::newRow("10 gateways, 100-byte text") << 10 << 100;
    QTest::newRow("40 gateways, 100-byte text") << 40 << 100;
    QTest::newRow("40 gateways, 200-byte text") << 40 << 200;
    QTest::newRow("70 gateways, past the bound") << 70 << 100;
}

void tst_mDNSZeroconf::manyGateways()
{
    QFETCH(int, count);
    QFETCH(int, txtBytes);
    const QString prefix = QStringLiteral("M%1T%2").arg(count).arg(txtBytes);
    Responder responder;
    QVERIFY(responder.start({"--interface", testnet::simIp(), "--address", testnet::simIp(), "--count",
                             QString::number(count), "--txt-bytes", QString::number(txtBytes), "--prefix", prefix}));
    // A responder holds back records it multicast less than a second ago.
    QTest::qWait(1500);
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(false);
    QVERIFY(finished.wait(60000));
    QSet<QString> published;
    for (int i = 0; i < count; ++i)
        published << QStringLiteral("%1 %2 5").arg(5000 + i).arg(1000 + i);
    const Taken got = taken(gateways);
    // Past the bound, which gateways are taken is the responder's order;
    // how many were left out is told.
    const QSet<QString> listed(got.gateways.cbegin(), got.gateways.cend());
    QCOMPARE(got.gateways.size(), std::min(count, int(TavixInterface::MAX_GATEWAYS)));
    QCOMPARE(listed.size(), got.gateways.size());
    QVERIFY(published.contains(listed));
    QCOMPARE(lookup.gatewaysLeftOut(), std::max(0, count - TavixInterface::MAX_GATEWAYS));
    QCOMPARE(got.addresses, QSet<QString>{testnet::simIp()});
}

void tst_mDNSZeroconf::laterWordsOfAResponder()
{
    // Three gateways; once the first answer is in, the third leaves (its
    // records again with TTL 0) and the second moves to port 5005, box 9
    // (cache-flush records): the lookup ends with what was said last.
    Responder responder;
    QVERIFY(responder.start({"--interface", testnet::simIp(), "--address", testnet::simIp(), "--count", "3",
                             "--txt-bytes", "100", "--prefix", "LATER"}));
    QTest::qWait(1500);
    TimeScale::setFactor(1.5);
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    QObject receiver;
    bool told = false;
    connect(NetworkManager::getInstance(), &NetworkManager::dnsMessageReceived, &receiver,
            [&](QByteArray, QString sender, quint16) {
                if (told || sender != testnet::simIp())
                    return;
                told = true;
                responder.send("goodbye 2");
                responder.send("update 1 5005 9");
            });
    lookup.startLookup(false);
    QVERIFY(finished.wait(60000));
    QVERIFY(told);
    QVERIFY(responder.waitFor("done update", 5000));
    QCOMPARE(taken(gateways).gateways, (QStringList{"5000 1000 5", "5005 1001 9"}));
}

void tst_mDNSZeroconf::lostAnswerDatagram()
{
    // The first datagram the responder sends after the lookup asks is
    // dropped as it arrives: the second question brings every gateway. The
    // responder defers that answer by a second, having multicast it less
    // than a second before; its timing varies, so three lookups.
    if (QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
        QSKIP("nftables is not installed");
    Responder responder;
    QVERIFY(responder.start({"--interface", testnet::simIp(), "--address", testnet::simIp(), "--count", "10",
                             "--txt-bytes", "100", "--prefix", "LOST"}));
    const auto removeRules = qScopeGuard([] { endDrop(); });
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("%1 %2 5").arg(5000 + i).arg(1000 + i);
    expected.sort();
    for (int round = 0; round < 3; ++round) {
        QTest::qWait(1500);
        QVERIFY(dropFirstDatagramFrom(testnet::simIp()));
        TavixInterface lookup;
        QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
        runLosingOne(lookup);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(taken(gateways).gateways, expected);
    }
}

void tst_mDNSZeroconf::serialLessInstancesFirst()
{
    // 300 instances without a serial number answer first and fill the
    // answer table; the one gateway, on another address of the device end,
    // answers only the second question (its first answer is dropped). It is
    // taken all the same.
    if (QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty())
        QSKIP("nftables is not installed");
    const QString gatewayIp = QStringLiteral("198.51.100.61");
    QVERIFY(run({"ip", "netns", "exec", qEnvironmentVariable("VEXA_TESTNET_SIM_NS"), "ip", "addr", "replace",
                 gatewayIp + "/24", "dev", "sim0"}));
    Responder serialLess;
    Responder gateway;
    QVERIFY(serialLess.start({"--interface", testnet::simIp(), "--address", testnet::simIp(), "--count", "300",
                              "--prefix", "NOSN", "--without-serial"}));
    QVERIFY(gateway.start({"--interface", gatewayIp, "--address", gatewayIp, "--prefix", "REAL", "--serial", "4242"}));
    QTest::qWait(1500);
    const auto removeRules = qScopeGuard([] { endDrop(); });
    QVERIFY(dropFirstDatagramFrom(gatewayIp));
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    runLosingOne(lookup);
    if (QTest::currentTestFailed())
        return;
    const Taken got = taken(gateways);
    QCOMPARE(got.gateways, QStringList{"5000 4242 5"});
    QCOMPARE(got.addresses, QSet<QString>{gatewayIp});
    QCOMPARE(lookup.gatewaysLeftOut(), 0);
}

void tst_mDNSZeroconf::otherLinkIsNotListed()
{
    // The question goes out of both links and a gateway answers on each; only
    // the selected network's is a gateway of this lookup.
    Responder near;
    Responder far;
    QVERIFY(near.start({"--interface", testnet::simIp(), "--address", testnet::simIp(), "--prefix", "NEAR",
                        "--serial", "2000"}));
    QVERIFY(far.start({"--interface", kFarGateway, "--address", kFarGateway, "--prefix", "FAR", "--serial", "3000"}));
    NetworkManager *manager = NetworkManager::getInstance();
    QTest::qWait(1500);
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    QObject receiver;
    QSet<QString> senders;
    connect(manager, &NetworkManager::dnsMessageReceived, &receiver,
            [&](QByteArray, QString sender, quint16) { senders.insert(sender); });
    lookup.startLookup(false);
    QVERIFY(finished.wait(60000));
    const Taken got = taken(gateways);
    QCOMPARE(got.gateways, QStringList{"5000 2000 5"});
    QCOMPARE(got.addresses, QSet<QString>{testnet::simIp()});
    // Nothing of the other link reaches the lookup.
    QVERIFY2(!senders.contains(kFarGateway), qPrintable(QStringList(senders.values()).join(',')));
}

QTEST_GUILESS_MAIN(tst_mDNSZeroconf)
#include "tst_mDNSZeroconf.moc"
