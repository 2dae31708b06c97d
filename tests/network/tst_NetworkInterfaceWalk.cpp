// The interface walk, selection and subnet rules of NetworkManager over a
// listing that the test writes. Addresses of the listing that the namespace
// does not own leave their sockets unbound; what such a socket sends still
// only reaches the simulator (the namespace's default route).

#include "network/NetworkManager.h"

#include "dictionary/NetworkManagerConstants.h"

#include "testnet/SimulatorClient.h"

#include <QLoggingCategory>
#include <QTest>

#include <memory>

namespace {

// An empty mask or broadcast leaves that part of the entry unset instead of storing an address
// parsed from empty text.
QNetworkAddressEntry entry(const QString &ip, const QString &mask = QString(), const QString &broadcast = QString())
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    if (!mask.isEmpty())
        e.setNetmask(QHostAddress(mask));
    if (!broadcast.isEmpty())
        e.setBroadcast(QHostAddress(broadcast));
    return e;
}

NetworkInterfaceInfo iface(const QString &name, QList<QNetworkAddressEntry> entries, bool running = true,
                           bool valid = true)
{
    NetworkInterfaceInfo info;
    info.name = name;
    // The last byte is the length of the name, padded to two digits: "eth0" gives
    // 02:00:00:00:00:04. Names of equal length share an address, so a test must not tell
    // interfaces apart by it.
    info.hardwareAddress = QStringLiteral("02:00:00:00:00:%1").arg(name.size(), 2, 10, QLatin1Char('0'));
    info.valid = valid;
    info.running = running;
    info.canMulticast = true;
    info.addressEntries = std::move(entries);
    return info;
}

// Stands in for the system's interface listing. The list is public so that a test can replace it
// between two walks and imitate interfaces that come, go or change.
class FakeLister : public NetworkInterfaceLister
{
public:
    explicit FakeLister(QList<NetworkInterfaceInfo> list)
        : m_list(std::move(list))
    {
    }
    QList<NetworkInterfaceInfo> interfaces() const override { return m_list; }
    QList<NetworkInterfaceInfo> m_list;
};

// Builds a manager of its own for each test, so records and selection don't carry over through a
// shared instance.
struct Fixture
{
    explicit Fixture(QList<NetworkInterfaceInfo> list)
    {
        auto owned = std::make_unique<FakeLister>(std::move(list));
        // The raw pointer must be taken before the next line moves the lister into the manager.
        // The manager owns it from then on, so `lister` is valid only as long as `manager` lives.
        lister = owned.get();
        manager = std::make_unique<NetworkManager>(std::move(owned));
    }
    FakeLister *lister = nullptr;
    std::unique_ptr<NetworkManager> manager;
};

using InterfaceList = QList<NetworkInterfaceInfo>;

} // namespace

// Lets the list be a test data column. The macro must stand outside any namespace and takes the
// alias declared above.
Q_DECLARE_METATYPE(InterfaceList)

class tst_NetworkInterfaceWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void walk_data();
    void walk();
    void recordsOnlyGrow();
    void selection();
    void subnet_data();
    void subnet();
    void broadcastOfUnboundInterface();
    void nothingSelected();

private:
    // Connected once in initTestCase() and shared. Tests that read its log call clear() first, so
    // that they don't see datagrams of earlier tests.
    testnet::SimulatorClient m_sim;
};

void tst_NetworkInterfaceWalk::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network (run through run-in-testnet.sh)");
    // Failing here stops the whole class, as the later wire checks depend on this connection.
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    // Bind failures of the made-up addresses are expected.
    QLoggingCategory::setFilterRules(QStringLiteral("devicelib.network.debug=false"));
}

// `listed` and `masks` run in parallel, in the order of the sorted addresses, not in the order of
// the listing.
void tst_NetworkInterfaceWalk::walk_data()
{
    QTest::addColumn<InterfaceList>("interfaces");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("masks");
    QTest::addColumn<QString>("selected");

    const QNetworkAddressEntry loopback = entry("127.0.0.1", "255.0.0.0");
    const QNetworkAddressEntry v6 = entry("2001:db8::5", "ffff:ffff:ffff:ffff::");

    QTest::newRow("loopback passed over, ipv6 before ipv4")
        << InterfaceList{iface("lo", {loopback}), iface("eth0", {v6, entry("192.0.2.10", "255.255.255.0")})}
        << QStringList{"192.0.2.10"} << QStringList{"255.255.255.0"} << "192.0.2.10";
    // Only the first IPv4 entry counts. The second has another mask, so a record that mixed the
    // two entries would be noticed.
    QTest::newRow("second ipv4 of an interface ignored")
        << InterfaceList{iface("eth0", {entry("192.0.2.10", "255.255.255.0"), entry("192.0.2.11", "255.255.0.0")})}
        << QStringList{"192.0.2.10"} << QStringList{"255.255.255.0"} << "192.0.2.10";
    QTest::newRow("127.0.0.1 first ends the interface")
        << InterfaceList{iface("odd", {loopback, entry("192.0.2.20", "255.255.255.0")})} << QStringList{}
        << QStringList{} << "";
    QTest::newRow("other loopback addresses are ordinary")
        << InterfaceList{iface("lo", {entry("127.0.0.2", "255.0.0.0")})} << QStringList{"127.0.0.2"}
        << QStringList{"255.0.0.0"} << "127.0.0.2";
    QTest::newRow("not running skipped") << InterfaceList{iface("down", {entry("192.0.2.30", "255.255.255.0")}, false),
                                                          iface("up", {entry("192.0.2.31", "255.255.255.0")})}
                                         << QStringList{"192.0.2.31"} << QStringList{"255.255.255.0"} << "192.0.2.31";
    QTest::newRow("invalid skipped") << InterfaceList{iface("bad", {entry("192.0.2.40", "255.255.255.0")}, true, false)}
                                     << QStringList{} << QStringList{} << "";
    QTest::newRow("first recorded is selected, list sorted by text")
        << InterfaceList{iface("b", {entry("192.0.2.50", "255.255.255.0")}),
                         iface("a", {entry("10.1.2.3", "255.0.0.0")})}
        << QStringList{"10.1.2.3", "192.0.2.50"} << QStringList{"255.0.0.0", "255.255.255.0"} << "192.0.2.50";
    QTest::newRow("ipv6 only") << InterfaceList{iface("v6", {v6})} << QStringList{} << QStringList{} << "";
    QTest::newRow("no interface") << InterfaceList{} << QStringList{} << QStringList{} << "";
}

void tst_NetworkInterfaceWalk::walk()
{
    QFETCH(InterfaceList, interfaces);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, masks);
    QFETCH(QString, selected);

    Fixture f(interfaces);
    // Read before getinterfaceList(), which walks the listing again, so this is the state left by
    // the constructor alone.
    const NetworkInterfaceList list = f.manager->getActiveInterfaceInfo();
    QCOMPARE(list.keys(), listed);
    for (int i = 0; i < listed.size(); ++i) {
        const auto record = list.value(listed.at(i));
        // Compares the complete set of keys in sorted order, so a field added to or dropped from
        // the record fails here too.
        QCOMPARE(record.keys(), (QStringList{NIC_KEY_HW_ADDR, NIC_KEY_NAME, NIC_KEY_SUB_MASK}));
        QCOMPARE(record.value(NIC_KEY_SUB_MASK), masks.at(i));
    }
    QCOMPARE(f.manager->getSelectedNicIp(), selected);
    // The walk at construction made one set of sockets per listed address.
    QCOMPARE(f.manager->getinterfaceList(), list);
}

void tst_NetworkInterfaceWalk::recordsOnlyGrow()
{
    Fixture f({iface("eth0", {entry("192.0.2.10", "255.255.255.0")})});
    QCOMPARE(f.manager->getinterfaceList().keys(), QStringList{"192.0.2.10"});

    // The interface goes away and another comes: the first keeps its record.
    f.lister->m_list = {iface("eth1", {entry("192.0.2.60", "255.255.255.0")})};
    // getinterfaceList() asks the lister again on each call, which is how the new address shows up
    // without a new manager. Callers can't take a listed address as proof that its interface still
    // exists.
    QCOMPARE(f.manager->getinterfaceList().keys(), (QStringList{"192.0.2.10", "192.0.2.60"}));

    // A changed netmask refreshes the record; the subnet test keeps the
    // entry recorded first.
    f.lister->m_list = {iface("eth0", {entry("192.0.2.10", "255.255.0.0")})};
    QCOMPARE(f.manager->getinterfaceList().value("192.0.2.10").value(NIC_KEY_SUB_MASK), QStringLiteral("255.255.0.0"));
    QVERIFY(!f.manager->addressInSubnet(QStringLiteral("192.0.3.1")));

    // Clearing empties only the records. The selected address and the entry used for the subnet
    // test survive, as the next checks show.
    f.manager->clearActiveInterfaceList();
    QVERIFY(f.manager->getActiveInterfaceInfo().isEmpty());
    QCOMPARE(f.manager->getSelectedNicIp(), QStringLiteral("192.0.2.10"));
    QVERIFY(f.manager->addressInSubnet(QStringLiteral("192.0.2.99")));
}

void tst_NetworkInterfaceWalk::selection()
{
    Fixture f(
        {iface("eth0", {entry("192.0.2.10", "255.255.255.0")}), iface("eth1", {entry("10.9.0.1", "255.255.0.0")})});
    QCOMPARE(f.manager->getSelectedNicIp(), QStringLiteral("192.0.2.10"));
    f.manager->selectNic(QStringLiteral("10.9.0.1"));
    QCOMPARE(f.manager->getSelectedNicIp(), QStringLiteral("10.9.0.1"));
    QVERIFY(f.manager->addressInSubnet(QStringLiteral("10.9.255.255")));
    // This address lies in the /24 of eth0, which is still listed, but eth1 is selected now. The
    // subnet test looks at the selected interface only.
    QVERIFY(!f.manager->addressInSubnet(QStringLiteral("192.0.2.11")));
    QCOMPARE(f.manager->getNICAddress(QStringLiteral("10.9.1.1")), QStringLiteral("10.9.0.1"));

    // Exact text only.
    QTest::ignoreMessage(QtDebugMsg, "Error setting new NIC");
    // The message must really be logged, because an ignoreMessage() that isn't matched fails the
    // test. The debug filter set in initTestCase() is therefore lifted for this one call and put
    // back after it.
    QLoggingCategory::setFilterRules(QString());
    // The text doesn't match any recorded address, so the call changes nothing and the earlier
    // selection stays.
    f.manager->selectNic(QStringLiteral("10.9.0.01"));
    QLoggingCategory::setFilterRules(QStringLiteral("devicelib.network.debug=false"));
    QCOMPARE(f.manager->getSelectedNicIp(), QStringLiteral("10.9.0.1"));
    // The list keeps no selection of its own: a refresh does not change it.
    f.manager->getinterfaceList();
    QCOMPARE(f.manager->getSelectedNicIp(), QStringLiteral("10.9.0.1"));
}

void tst_NetworkInterfaceWalk::subnet_data()
{
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("inside");

    QTest::newRow("/24 inside") << "192.168.1.20"
                                << "255.255.255.0"
                                << "192.168.1.77" << true;
    QTest::newRow("/24 broadcast") << "192.168.1.20"
                                   << "255.255.255.0"
                                   << "192.168.1.255" << true;
    QTest::newRow("/24 network") << "192.168.1.20"
                                 << "255.255.255.0"
                                 << "192.168.1.0" << true;
    QTest::newRow("/24 other net") << "192.168.1.20"
                                   << "255.255.255.0"
                                   << "10.0.0.5" << false;
    QTest::newRow("/24 next") << "192.168.1.20"
                              << "255.255.255.0"
                              << "192.168.2.0" << false;
    QTest::newRow("/16 wide") << "172.16.5.4"
                              << "255.255.0.0"
                              << "172.16.200.1" << true;
    QTest::newRow("/16 high byte") << "172.16.5.4"
                                   << "255.255.0.0"
                                   << "172.17.0.1" << false;
    // With a /32 mask the network and broadcast addresses are the same, so the range holds just
    // the interface's own address.
    QTest::newRow("/32 own") << "192.0.2.9"
                             << "255.255.255.255"
                             << "192.0.2.9" << true;
    QTest::newRow("/32 neighbour") << "192.0.2.9"
                                   << "255.255.255.255"
                                   << "192.0.2.10" << false;
    QTest::newRow("top of space, unsigned compare") << "250.1.1.1"
                                                    << "255.0.0.0"
                                                    << "250.255.255.255" << true;
    // One below the lower bound: 0xF9FFFFFF against the network address 0xFA000000.
    QTest::newRow("high target below net") << "250.1.1.1"
                                           << "255.0.0.0"
                                           << "249.255.255.255" << false;
    QTest::newRow("text counts as 0") << "192.168.1.20"
                                      << "255.255.255.0"
                                      << "hello" << false;
    QTest::newRow("text inside 0.0.0.0/8") << "0.0.0.5"
                                           << "255.0.0.0"
                                           << "hello" << true;
}

void tst_NetworkInterfaceWalk::subnet()
{
    QFETCH(QString, own);
    QFETCH(QString, mask);
    QFETCH(QString, target);
    QFETCH(bool, inside);

    // The only interface is selected by the walk itself, so no selectNic() call is needed before
    // the subnet test.
    Fixture f({iface("eth0", {entry(own, mask)})});
    QCOMPARE(f.manager->addressInSubnet(target), inside);
    // An address outside gives an empty string, not the selected interface as a fallback.
    QCOMPARE(f.manager->getNICAddress(target), inside ? own : QString());
}

void tst_NetworkInterfaceWalk::broadcastOfUnboundInterface()
{
    // 192.0.2.20/24 (a documentation range) is not an address of the namespace, so its Vexa socket
    // stays unbound and the system picks the source; the destination is what
    // the routing chose.
    Fixture f({iface("eth0", {entry("192.0.2.20", "255.255.255.0", "192.0.2.255")})});
    QVERIFY(m_sim.clear());
    const QByteArray datagram("directed");
    QVERIFY(f.manager->sendpacket(QString(), datagram, Protocol::VEXA));
    QList<testnet::SimRecord> got = m_sim.waitFor({{"log", "wire"}, {"dport", 6038}}, 1);
    // value(0) gives a default record if the wait ended with nothing, so a lost datagram fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(got.value(0).dst, QStringLiteral("192.0.2.255"));
    QCOMPARE(got.value(0).data, datagram);

    f.manager->setLimitedBroadcastMode(true);
    // Without this the wait below could be met by the first datagram, which went to the same port.
    QVERIFY(m_sim.clear());
    QVERIFY(f.manager->sendpacket(QStringLiteral("192.0.2.20"), "limited", Protocol::VEXA));
    got = m_sim.waitFor({{"log", "wire"}, {"dport", 6038}}, 1);
    QCOMPARE(got.value(0).dst, QStringLiteral("255.255.255.255"));

    // A destination outside the selected subnet is refused with false.
    QVERIFY(!f.manager->sendpacket(QStringLiteral("10.0.0.5"), "off", Protocol::VEXA));
    // The network address counts as inside and is used as given: limited mode doesn't turn it into
    // a broadcast.
    QVERIFY(f.manager->sendpacket(QStringLiteral("192.0.2.0"), "net", Protocol::VEXA));
    got = m_sim.waitFor({{"log", "wire"}, {"dst", "192.0.2.0"}}, 1);
    QCOMPARE(got.value(0).data, QByteArray("net"));
    // Asked only after the later "net" datagram has arrived, which gives a wrongly sent "off" time
    // to be logged.
    QVERIFY(m_sim.log({{"log", "wire"}, {"dst", "10.0.0.5"}}).isEmpty());
}

void tst_NetworkInterfaceWalk::nothingSelected()
{
    Fixture f({});
    QVERIFY(f.manager->getSelectedNicIp().isEmpty());
    QVERIFY(m_sim.clear());
    // Goes through the protocol values 0 to 8 by number, with an empty and with an explicit
    // destination. Without a selected interface both must fail for each of them.
    for (int p = 0; p <= 8; ++p) {
        QVERIFY(!f.manager->sendpacket(QString(), "x", Protocol(p)));
        QVERIFY(!f.manager->sendpacket(testnet::simIp(), "x", Protocol(p)));
    }
    // The address does belong to the namespace, but this manager was given an empty listing and so
    // has no sockets for it.
    QVERIFY(!f.manager->sendbroadcastpacket(testnet::localIp(), "x", Protocol::MBW));
    QVERIFY(!f.manager->addressInSubnet(testnet::simIp()));
    QVERIFY(f.manager->getNICAddress(testnet::simIp()).isEmpty());
    QTest::qWait(200);
    // The false results above only show what the manager reports. The empty log confirms that
    // nothing reached the simulator either.
    QVERIFY(m_sim.log({{"log", "wire"}, {"dir", "in"}}).isEmpty());
}

// Runs with a core application, without a GUI. The moc include that follows supplies the
// meta-object code of the class declared in this file.
QTEST_GUILESS_MAIN(tst_NetworkInterfaceWalk)
#include "tst_NetworkInterfaceWalk.moc"
