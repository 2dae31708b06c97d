#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

namespace {
DeviceItem *addRow(QStandardItem *parent, const QString &text, int type, quint64 uid, const QString &ip = QString())
{
    auto *item = new DeviceItem(text);
    item->setData(type, DeviceItem::TypeRole);
    item->setData(QVariant::fromValue(uid), DeviceItem::UidRole);
    if (!ip.isEmpty())
        item->setData(ip, DeviceItem::IPAddressRole);
    parent->appendRow(item);
    return item;
}

QStandardItem *network(DeviceModel &model, const QString &name)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.item(row)->text() == name)
            return model.item(row);
    }
    return nullptr;
}

// One network with two supplies (two ports each, one fixture per port).
void fill(DeviceModel &model)
{
    model.addNetwork(QStringLiteral("eth0"), QStringLiteral("192.168.1.10"), QStringLiteral("255.255.255.0"));
    QStandardItem *net = network(model, QStringLiteral("eth0"));
    DeviceItem *a =
        addRow(net, QStringLiteral("Supply A"), DeviceItem::DATA_SUPPLY, 100, QStringLiteral("192.168.1.20"));
    DeviceItem *b =
        addRow(net, QStringLiteral("Supply B"), DeviceItem::DATA_SUPPLY, 200, QStringLiteral("192.168.1.3"));
    for (DeviceItem *supply : {a, b}) {
        for (int p = 0; p < 2; ++p) {
            DeviceItem *port = addRow(supply, QStringLiteral("Port %1").arg(p + 1), DeviceItem::PORT, quint64(p));
            addRow(port, QStringLiteral("Fixture"), DeviceItem::FIXTURE,
                   supply->data(DeviceItem::UidRole).toULongLong() + 10 + p);
        }
    }
}
} // namespace

class tst_DeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void rolesHaveTheirNumbers();
    void addNetworkOncePerName();
    void removeNetworkByPrefix();
    void clearModelAndLookups();
    void sortRolesAndOrder();
    void addressableStates();
    void selectionHelpers();
};

void tst_DeviceModel::rolesHaveTheirNumbers()
{
    QCOMPARE(int(DeviceItem::TypeRole), 257);
    QCOMPARE(int(DeviceItem::UidRole), 258);
    QCOMPARE(int(DeviceItem::StatusRole), 259);
    QCOMPARE(int(DeviceItem::ModifiedRole), 260);
    QCOMPARE(int(DeviceItem::SubnetRole), 263);
    QCOMPARE(int(DeviceItem::AddressableRole), 264);
    QCOMPARE(int(DeviceItem::IPAddressRole), 265);
    QCOMPARE(int(DeviceItem::SerialNumberRole), 266);
    QCOMPARE(int(DeviceItem::DMXAddressRole), 267);
    QCOMPARE(int(DeviceItem::LocationRole), 268);
    QCOMPARE(int(DeviceItem::DragDropRole), 269);
    QCOMPARE(int(DeviceItem::StateRole), 270);
    QCOMPARE(int(DeviceItem::NetworkMapNameRole), 272);
}

void tst_DeviceModel::addNetworkOncePerName()
{
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addNetwork(QStringLiteral("eth0"), QStringLiteral("192.168.1.10"), QStringLiteral("255.255.255.0"));
    model.addNetwork(QStringLiteral("USB Devices"), QString(), QString());
    model.addNetwork(QStringLiteral("eth0"), QStringLiteral("10.0.0.1"), QStringLiteral("255.0.0.0"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.item(0)->text(), QStringLiteral("USB Devices")); // inserted at the top
    QStandardItem *eth = model.item(1);
    QCOMPARE(eth->toolTip(), QStringLiteral("eth0"));
    QCOMPARE(eth->data(DeviceItem::TypeRole).toInt(), int(DeviceItem::NETWORK));
    QCOMPARE(eth->data(DeviceItem::IPAddressRole).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(eth->data(DeviceItem::SubnetRole).toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(model.getItem(eth->index())->getIPAddress(), QStringLiteral("192.168.1.10"));
    QCOMPARE(model.networkNames().size(), 3);
}

void tst_DeviceModel::removeNetworkByPrefix()
{
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.addNetwork(QStringLiteral("eth0"), QString(), QString());
    model.addNetwork(QStringLiteral("eth1"), QString(), QString());
    QVERIFY(!model.removeNetwork(QStringLiteral("wlan")));
    QVERIFY(model.removeNetwork(QStringLiteral("eth"))); // the first from the top: eth1
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.item(0)->text(), QStringLiteral("eth0"));
}

void tst_DeviceModel::clearModelAndLookups()
{
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(model);
    model.addNetwork(QStringLiteral("Offline mapping"), QString(), QString());
    // A port row's uid is its index: only supplies and fixtures are found.
    QCOMPARE(model.getModelIndexByUid(1).isValid(), false);
    QCOMPARE(model.getModelIndexByUid(200).data().toString(), QStringLiteral("Supply B"));
    QCOMPARE(model.getModelIndexByUid(211).data(DeviceItem::TypeRole).toInt(), int(DeviceItem::FIXTURE));
    model.handleClearModel(QStringLiteral("eth0"));
    QCOMPARE(network(model, QStringLiteral("eth0"))->rowCount(), 0);
    QVERIFY(!model.getModelIndexByUid(200).isValid());
}

void tst_DeviceModel::sortRolesAndOrder()
{
    DeviceManagementWidget widget;
    DeviceModel *model = widget.getModel();
    QAbstractItemModelTester tester(widget.getProxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(*model);
    QSortFilterProxyModel *proxy = widget.getProxyModel();
    widget.setSortRoles(265, 267);
    const auto firstSupply = [proxy] { return proxy->index(0, 0, proxy->index(0, 0)).data().toString(); };
    // By IP address as a number: .3 before .20.
    QCOMPARE(firstSupply(), QStringLiteral("Supply B"));
    widget.setSortRoles(0, 0);
    QCOMPARE(firstSupply(), QStringLiteral("Supply A"));
    widget.setSortRoles(257, 5); // not supply or fixture roles: kept
    QCOMPARE(firstSupply(), QStringLiteral("Supply A"));
    widget.setSortOrder(false);
    QCOMPARE(firstSupply(), QStringLiteral("Supply B"));
}

void tst_DeviceModel::addressableStates()
{
    DeviceManagementWidget widget;
    DeviceModel *model = widget.getModel();
    fill(*model);
    widget.setAddressableStates(100, {2});
    const QModelIndex supply = model->getModelIndexByUid(100);
    QCOMPARE(supply.data(DeviceItem::AddressableRole).toInt(), 1);
    QCOMPARE(model->index(0, 0, supply).data(DeviceItem::AddressableRole).toInt(), 2);
    QCOMPARE(model->index(1, 0, supply).data(DeviceItem::AddressableRole).toInt(), 1);
    QCOMPARE(model->getModelIndexByUid(111).data(DeviceItem::AddressableRole).toInt(), 1);
    QCOMPARE(model->getModelIndexByUid(110).data(DeviceItem::AddressableRole).toInt(), 2);
    // A fixture uid and the no-supply marker change nothing.
    widget.setAddressableStates(110, {1});
    widget.clearAddressableFlags(0xFFFFFFFFu);
    QCOMPARE(model->getModelIndexByUid(110).data(DeviceItem::AddressableRole).toInt(), 2);
    widget.clearAddressableFlags(100);
    QCOMPARE(supply.data(DeviceItem::AddressableRole).toInt(), 0);
    QCOMPARE(model->getModelIndexByUid(111).data(DeviceItem::AddressableRole).toInt(), 0);
}

void tst_DeviceModel::selectionHelpers()
{
    DeviceManagementWidget widget;
    DeviceModel *model = widget.getModel();
    fill(*model);
    QItemSelectionModel *selection = widget.getDeviceTree()->selectionModel();
    QSortFilterProxyModel *proxy = widget.getProxyModel();
    widget.setSelectedLights({110, 211});
    QCOMPARE(selection->selectedRows().size(), 2);
    widget.setSelectionModified();
    QVERIFY(model->getModelIndexByUid(211).data(DeviceItem::ModifiedRole).toBool());

    widget.setSelectedPort(200, 2);
    const QModelIndexList rows = selection->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(proxy->mapToSource(rows.at(0)).data().toString(), QStringLiteral("Port 2"));
    widget.setSelectedPort(200, 3); // no third port: selection cleared
    QCOMPARE(selection->selectedRows().size(), 0);

    widget.handleDeviceStateChanged(211, 2);
    QCOMPARE(model->getModelIndexByUid(211).data(DeviceItem::StatusRole).toInt(), 2);
    QVERIFY(!model->getModelIndexByUid(211).data(DeviceItem::ModifiedRole).toBool());

    widget.setNetworkMapName(QStringLiteral("eth"), QStringLiteral("Hall"));
    QCOMPARE(model->item(0)->data(DeviceItem::NetworkMapNameRole).toString(), QStringLiteral("Hall"));
}

QTEST_MAIN(tst_DeviceModel)
#include "tst_devicemodel.moc"
