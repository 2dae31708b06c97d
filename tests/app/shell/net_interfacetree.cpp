// The device tree's interface rows from the real NetworkManager, inside the
// private test network: the test interface with its address and netmask, and
// the two fixed groups after it.
#include "AppVersion.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "NetworkInterfaceTree.h"

#include <QTest>

// Fills a DeviceManagementWidget through NetworkInterfaceTree, then looks the rows up again in the
// widget's model by role, so the checks cover what the tree itself holds.
class net_InterfaceTree : public QObject
{
    Q_OBJECT

private slots:
    void listsTheTestInterface();
};

void net_InterfaceTree::listsTheTestInterface()
{
    // The expected address and netmask also come from the environment, so without it the test
    // skips instead of failing.
    if (qgetenv("VEXA_TESTNET") != "1")
        QSKIP("runs only inside the test network");
    AppVersion::applyApplicationIdentity();
    DeviceManagementWidget tree;
    NetworkInterfaceTree interfaces(&tree);
    interfaces.scan();
    interfaces.addFixedGroups();
    const QString address = QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_LOCAL_IP"));
    QVERIFY(interfaces.shownInterfaces().contains(address));
    // Without a recursive flag this searches top-level rows only, and it stops at the first hit: 1
    // means found, not unique.
    const QModelIndexList hits =
        tree.getModel()->match(tree.getModel()->index(0, 0), DeviceItem::IPAddressRole, address, 1, Qt::MatchExactly);
    // A failed compare returns from the test here, which keeps the hits.at(0) calls below in
    // range.
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.at(0).data(DeviceItem::SubnetRole).toString(),
             QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_NETMASK")));
    QCOMPARE(hits.at(0).data(DeviceItem::TypeRole).toInt(), int(DeviceItem::NETWORK));
    QVERIFY(!hits.at(0).data().toString().isEmpty());
    // A hit limit of -1 collects all matches, so a group added twice would give 2 and fail.
    QVERIFY(tree.getModel()
                ->match(tree.getModel()->index(0, 0), Qt::DisplayRole, NetworkInterfaceTree::USB_DEVICES, -1,
                        Qt::MatchExactly)
                .size()
            == 1);
    QVERIFY(tree.getModel()
                ->match(tree.getModel()->index(0, 0), Qt::DisplayRole, NetworkInterfaceTree::OFFLINE_MAPPING, -1,
                        Qt::MatchExactly)
                .size()
            == 1);
}

QTEST_MAIN(net_InterfaceTree)
#include "net_interfacetree.moc"
