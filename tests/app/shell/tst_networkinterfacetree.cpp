/*
 * Tests how network interfaces become rows of the device tree and how the broadcast mode follows
 * its two menu actions. The tree cases hand NetworkInterfaceTree a lambda that returns a local
 * list, then call scan() after changing the list, so no real network is read. Displayed order is
 * checked through the proxy model, while single items are fetched from the source model. The
 * broadcast cases start from a stored setting, click at most one action, and compare the applied
 * value, the check marks and what was stored.
 */
#include "AppVersion.h"
#include "BroadcastMode.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "NetworkInterfaceTree.h"
#include "UserSettings.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {
// Builds the attributes of one interface; the list's key is its address. The hardware address is
// the same for each entry, so rows cannot be told apart by it.
QMap<QString, QString> entry(const QString &name, const QString &mask)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("sub_mask"), mask}, {QStringLiteral("hw_addr"), "aa"}};
}

QStringList topRows(DeviceManagementWidget &tree)
{
    QStringList rows;
    // Read through the proxy, so the names come in the order the user sees, not the order of
    // insertion.
    QSortFilterProxyModel *proxy = tree.getProxyModel();
    for (int row = 0; row < proxy->rowCount(); ++row)
        rows << proxy->index(row, 0).data().toString();
    return rows;
}

// Searches only the top level of the source model and returns the first match, or nullptr if there
// is none. Because it bypasses the proxy, the item's row number is valid for source model indexes.
DeviceItem *row(DeviceManagementWidget &tree, const QString &name)
{
    DeviceModel *model = tree.getModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() == name)
            return model->getItem(model->index(r, 0));
    }
    return nullptr;
}
} // namespace

class tst_NetworkInterfaceTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstListingAndGroups();
    void refreshAddsAndRemoves();
    void twoAddressesOneRow();
    void missingSocketLines();
    void broadcastMode_data();
    void broadcastMode();

private:
    QTemporaryDir m_config;
};

void tst_NetworkInterfaceTree::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Set before the first UserSettings is made, so that configuration found through this variable
    // goes to the temporary directory.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    AppVersion::applyApplicationIdentity();
}

void tst_NetworkInterfaceTree::firstListingAndGroups()
{
    DeviceManagementWidget tree;
    // Watches the model's signals and reports a broken model rule, such as a wrong row insertion,
    // as a test failure. Declared after the tree, it is destroyed before the model it watches.
    QAbstractItemModelTester tester(tree.getModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    NetworkInterfaceList list{{QStringLiteral("192.168.1.10"), entry("eth0", "255.255.255.0")}};
    // The list is captured by reference, so a later scan() sees changes made to it in the test.
    NetworkInterfaceTree interfaces(&tree, [&] { return list; });
    interfaces.scan();
    interfaces.addFixedGroups();
    tree.sortTree();
    QCOMPARE(topRows(tree), (QStringList{"eth0", "Offline mapping", "USB Devices"}));
    DeviceItem *eth = row(tree, QStringLiteral("eth0"));
    QCOMPARE(eth->data(DeviceItem::IPAddressRole).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(eth->data(DeviceItem::SubnetRole).toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(eth->data(DeviceItem::TypeRole).toInt(), int(DeviceItem::NETWORK));
    QCOMPARE(row(tree, QStringLiteral("USB Devices"))->data(DeviceItem::IPAddressRole).toString(), QString());
    QCOMPARE(interfaces.shownInterfaces(), list);
}

void tst_NetworkInterfaceTree::refreshAddsAndRemoves()
{
    DeviceManagementWidget tree;
    QAbstractItemModelTester tester(tree.getModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    NetworkInterfaceList list{{QStringLiteral("192.168.1.10"), entry("eth0", "255.255.255.0")}};
    NetworkInterfaceTree interfaces(&tree, [&] { return list; });
    interfaces.scan();
    interfaces.addFixedGroups();
    // A supply under eth0 stays through a refresh.
    DeviceModel *model = tree.getModel();
    // insertRows() and setData() need a model index, so the item's source row is turned back into
    // one.
    const QModelIndex eth0 = model->index(row(tree, QStringLiteral("eth0"))->row(), 0);
    QVERIFY(model->insertRows(0, 1, eth0));
    model->setData(model->index(0, 0, eth0), QStringLiteral("Supply"), Qt::DisplayRole);
    model->setData(model->index(0, 0, eth0), int(DeviceItem::DATA_SUPPLY), DeviceItem::TypeRole);

    list.insert(QStringLiteral("10.0.0.2"), entry("eth1", "255.0.0.0"));
    interfaces.scan();
    // Networks by address: 10.0.0.2 before 192.168.1.10.
    QCOMPARE(topRows(tree), (QStringList{"eth1", "eth0", "Offline mapping", "USB Devices"}));
    // The child survives only if scan() keeps the existing eth0 row instead of clearing and
    // rebuilding the tree.
    QCOMPARE(row(tree, QStringLiteral("eth0"))->childCount(), 1);

    // Removing the interface takes its row away, together with the supply beneath it.
    list.remove(QStringLiteral("192.168.1.10"));
    interfaces.scan();
    QCOMPARE(topRows(tree), (QStringList{"eth1", "Offline mapping", "USB Devices"}));
    interfaces.scan(); // nothing left to remove: the groups stay
    // One network and the two fixed groups: a repeated scan neither duplicates eth1 nor takes the
    // groups for vanished interfaces.
    QCOMPARE(tree.getModel()->rowCount(), 3);
}

// Each shown interface that lacks sockets gets one line naming them; one
// whose sockets all run gets none.
void tst_NetworkInterfaceTree::missingSocketLines()
{
    DeviceManagementWidget tree;
    const NetworkInterfaceList list{{QStringLiteral("192.168.1.10"), entry("eth0", "255.255.255.0")},
                                    {QStringLiteral("10.1.1.1"), entry("eth1", "255.0.0.0")}};
    // Looked up by address through the third constructor argument; an address without an entry
    // yields an empty list, meaning that nothing is missing.
    QMap<QString, QList<Protocol>> missing{{QStringLiteral("192.168.1.10"), {Protocol::VEXA, Protocol::TFTP}}};
    NetworkInterfaceTree interfaces(
        &tree, [&] { return list; }, [&](const QString &address) { return missing.value(address); });
    QCOMPARE(interfaces.missingSocketLines(), QStringList()); // nothing shown yet
    interfaces.scan();
    // Two protocols are joined with "and" and take the plural wording. eth1 is shown too but has
    // no entry, so it gets no line.
    QCOMPARE(interfaces.missingSocketLines(),
             QStringList{"Network eth0 (192.168.1.10) has no Vexa and TFTP sockets: their threads could not be "
                         "started, so nothing is sent or received through them."});
    // No scan follows this change: the lines are worked out anew on each call. A single protocol
    // takes the singular wording.
    missing = {{QStringLiteral("10.1.1.1"), {Protocol::MDNS}}};
    QCOMPARE(interfaces.missingSocketLines(),
             QStringList{"Network eth1 (10.1.1.1) has no mDNS socket: its thread could not be started, so nothing is "
                         "sent or received through it."});
    missing.clear();
    QCOMPARE(interfaces.missingSocketLines(), QStringList());
}

void tst_NetworkInterfaceTree::twoAddressesOneRow()
{
    DeviceManagementWidget tree;
    // Two keys share the name eth0, and rows are made per name, so the two entries end up in one
    // row.
    const NetworkInterfaceList list{{QStringLiteral("192.168.1.10"), entry("eth0", "255.255.255.0")},
                                    {QStringLiteral("10.1.1.1"), entry("eth0", "255.0.0.0")}};
    NetworkInterfaceTree interfaces(&tree, [&] { return list; });
    interfaces.scan();
    QCOMPARE(tree.getModel()->rowCount(), 1);
    // The address first in key (text) order.
    QCOMPARE(row(tree, QStringLiteral("eth0"))->data(DeviceItem::IPAddressRole).toString(), QStringLiteral("10.1.1.1"));
}

void tst_NetworkInterfaceTree::broadcastMode_data()
{
    QTest::addColumn<int>("stored"); // -1 absent, 0 false, 1 true
    QTest::addColumn<QString>("click"); // "", "limited", "directed"
    QTest::addColumn<bool>("limited");
    QTest::newRow("absent") << -1 << "" << true;
    QTest::newRow("stored directed") << 0 << "" << false;
    QTest::newRow("Directed while Limited") << 1 << "directed" << false;
    // Triggering a checked checkable action unchecks it, so clicking the mode already active
    // switches to the other one: stored Limited plus a click on Limited ends as Directed. The last
    // row is the mirror case.
    QTest::newRow("Limited while checked") << 1 << "limited" << false;
    QTest::newRow("Limited while Directed") << 0 << "limited" << true;
    QTest::newRow("Directed while checked") << 0 << "directed" << true;
}

void tst_NetworkInterfaceTree::broadcastMode()
{
    QFETCH(int, stored);
    QFETCH(QString, click);
    QFETCH(bool, limited);
    {
        // The inner scope ends this object before BroadcastMode loads, so its changes are handed
        // over before they are read. Removing the key first gives the "absent" row a real missing
        // value, for which Limited is expected.
        UserSettings settings;
        settings.remove(UserSettingsKeys::LIMITED_BROADCAST_MODE);
        if (stored >= 0)
            settings.setLimitedBroadcastMode(stored == 1);
    }
    QAction limitedAction(QStringLiteral("Limited"));
    QAction directedAction(QStringLiteral("Directed"));
    limitedAction.setCheckable(true);
    directedAction.setCheckable(true);
    // Starts as Limited, so the "stored directed" row shows that load() really changes the check
    // marks.
    limitedAction.setChecked(true);
    QList<bool> applied;
    BroadcastMode mode(&limitedAction, &directedAction, [&](bool value) { applied.append(value); });
    // triggered() is emitted for a click or trigger() but not for setChecked(), so changing a
    // check mark from code does not run these handlers.
    QObject::connect(&limitedAction, &QAction::triggered,
                     [&](bool checked) { mode.handleLimitedModeChanged(checked); });
    QObject::connect(&directedAction, &QAction::triggered,
                     [&](bool checked) { mode.handleDirectedModeChanged(checked); });
    mode.load();
    if (click == QLatin1String("limited"))
        limitedAction.trigger();
    else if (click == QLatin1String("directed"))
        directedAction.trigger();
    // last() needs an entry, which load() supplies by applying the stored mode once; a click then
    // adds exactly one more.
    QCOMPARE(applied.last(), limited);
    QCOMPARE(limitedAction.isChecked(), limited);
    QCOMPARE(directedAction.isChecked(), !limited);
    QCOMPARE(applied.size(), click.isEmpty() ? 1 : 2); // no loop between the two actions
    // A click is stored at once, without waiting for save().
    if (!click.isEmpty())
        QCOMPARE(UserSettings().limitedBroadcastMode(), limited);
    // Only the Limited action is flipped, and no handler runs, so the value found after save()
    // must come from that action's check mark.
    limitedAction.setChecked(!limited);
    mode.save();
    QCOMPARE(UserSettings().limitedBroadcastMode(), !limited);
}

QTEST_MAIN(tst_NetworkInterfaceTree)
#include "tst_networkinterfacetree.moc"
