// DeviceItem and DeviceModel: the role table, the rows that follow the map
// model, lookups by uid, network rows and the fixture drag.
#include "DeviceItem.h"
#include "DeviceModel.h"
#include "DeviceReply.h"
#include "DeviceSortFilterProxyModel.h"
#include "DeviceTreeFixture.h"
#include "dictionary/ZQUtilities.h"

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace DeviceTreeFixture;

namespace {

// Gathers the display text of the direct children of parent, in row order and without descending.
// With the default parent it lists the top-level rows, which are the networks. Comparing the whole
// list checks order, count and duplicates in one step.
QStringList childTexts(const DeviceModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(parent); ++row)
        texts << model.index(row, 0, parent).data().toString();
    return texts;
}

// One fixture as it lies in the drag data. The fields take 8 + 8 + 4 = 20 bytes, so the size of
// the data shows how many records it holds. The order of the fields mirrors the order on the
// stream.
struct Record
{
    qint64 serial;
    qint64 uid;
    qint32 channels;
};

// Decodes the fixture drag data until its bytes run out, so empty data gives an empty list. The
// read order of serial, uid and channels is the contract under test: swapping two of them here
// would hide a wrong order in the writer. QDataStream reads big-endian unless told otherwise.
QList<Record> records(const QByteArray &data)
{
    QList<Record> out;
    QDataStream stream(data);
    while (!stream.atEnd()) {
        Record r{};
        stream >> r.serial >> r.uid >> r.channels;
        out << r;
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first, to supply the rows for the slot of the same name. The class has no fields: each test
// builds its own items, map and model, so no test depends on what another left behind.
class tst_DeviceModel : public QObject
{
    Q_OBJECT

private slots:
    void rolesHaveTheirNumbers();
    void itemSetData_data();
    void itemSetData();
    void itemColumns();
    void itemChildren();
    void modelSetDataSignals();
    void invalidIndexStoresNothing();
    void flags_data();
    void flags();
    void networksNewestFirstOncePerName();
    void removeNetworkExactName();
    void supplyRowsFollowTheMap();
    void portAndFixtureRows();
    void rowsArriveFilled();
    void fixtureWithoutSupplyRow();
    void updatesReachTheRows();
    void lightChangesAnnouncedOncePerParent();
    void unconfirmedValuesMarked_data();
    void unconfirmedValuesMarked();
    void deletedLightRemovesItsRowOnly();
    void smallUidsNeverHitNetworkOrPortRows();
    void lookupFirstInDepthFirstOrder();
    void clearModelKeepsTheNetwork();
    void testerOnModelAndProxy();
    void dragRecordsAndText();
    void dragChannelCount_data();
    void dragChannelCount();
    void dragWithoutFixtures();
};

void tst_DeviceModel::rolesHaveTheirNumbers()
{
    // The numbers are written out so that adding or reordering a role in the enum fails here.
    // Qt::UserRole is 256, so these start right above it. The table of itemSetData also names
    // roles by bare number and relies on this list.
    QCOMPARE(int(DeviceItem::TypeRole), 257);
    QCOMPARE(int(DeviceItem::UidRole), 258);
    QCOMPARE(int(DeviceItem::StatusRole), 259);
    QCOMPARE(int(DeviceItem::ModifiedRole), 260);
    QCOMPARE(int(DeviceItem::GroupIdRole), 261);
    QCOMPARE(int(DeviceItem::BackgroundStyleRole), 262);
    QCOMPARE(int(DeviceItem::SubnetRole), 263);
    QCOMPARE(int(DeviceItem::AddressableRole), 264);
    QCOMPARE(int(DeviceItem::IPAddressRole), 265);
    QCOMPARE(int(DeviceItem::SerialNumberRole), 266);
    QCOMPARE(int(DeviceItem::DMXAddressRole), 267);
    QCOMPARE(int(DeviceItem::LocationRole), 268);
    QCOMPARE(int(DeviceItem::DragDropRole), 269);
    QCOMPARE(int(DeviceItem::StateRole), 270);
    QCOMPARE(int(DeviceItem::FirmwareVersionRole), 271);
    QCOMPARE(int(DeviceItem::NetworkMapNameRole), 272);
    QCOMPARE(int(DeviceItem::UnconfirmedRole), 273);
}

void tst_DeviceModel::itemSetData_data()
{
    QTest::addColumn<int>("role");
    // The earlier value matters where a write is ignored: without it, a value that was kept could
    // not be told from one that was never set.
    QTest::addColumn<QVariant>("before"); // stored first (invalid: none)
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QVariant>("after");

    // Addresses outside 1 to 512 are neither refused nor ignored: setData answers true and the
    // stored address becomes 0. Starting from 7 proves that the old address is dropped. 0, 513 and
    // -3 probe both sides of the range, and 512 below is the last value stored as given.
    QTest::newRow("DMX 0 shows none") << 267 << QVariant(7) << QVariant(0) << true << QVariant(0);
    QTest::newRow("DMX 513 shows none") << 267 << QVariant(7) << QVariant(513) << true << QVariant(0);
    QTest::newRow("DMX -3 shows none") << 267 << QVariant(7) << QVariant(-3) << true << QVariant(0);
    QTest::newRow("DMX 512 stored") << 267 << QVariant(7) << QVariant(512) << true << QVariant(512);
    QTest::newRow("DMX digits as text") << 267 << QVariant() << QVariant("12") << true << QVariant(12);
    // A type outside the known range leaves the old type in place yet still answers true, so the
    // answer alone does not tell whether anything was stored. Type 4, the fixture type, is still
    // accepted.
    QTest::newRow("type 5 ignored") << 257 << QVariant(2) << QVariant(5) << true << QVariant(2);
    QTest::newRow("type 4 stored") << 257 << QVariant(2) << QVariant(4) << true << QVariant(4);
    // The uid is the odd case: it is stored, but the answer is false. modelSetDataSignals shows
    // what follows for the model. The value needs more than 32 bits, so a narrowing conversion on
    // the way would show up.
    QTest::newRow("uid stored, answers false") << 258 << QVariant() << QVariant::fromValue<quint64>(0x1234567890ull)
                                               << false << QVariant::fromValue<quint64>(0x1234567890ull);
    // Empty text is treated by role. Name, subnet, IP address and serial number keep what they
    // had, while tool tip, firmware version and map name take the empty text. Both groups answer
    // true.
    QTest::newRow("empty name kept") << 0 << QVariant("Hall") << QVariant("") << true << QVariant("Hall");
    QTest::newRow("edit role names") << 2 << QVariant() << QVariant("Stage") << true << QVariant("Stage");
    QTest::newRow("empty tool tip clears") << 3 << QVariant("tip") << QVariant("") << true << QVariant("");
    QTest::newRow("empty subnet kept") << 263 << QVariant("255.0.0.0") << QVariant("") << true << QVariant("255.0.0.0");
    QTest::newRow("empty address kept") << 265 << QVariant("10.0.0.1") << QVariant("") << true << QVariant("10.0.0.1");
    QTest::newRow("empty serial kept") << 266 << QVariant("0000ABCD") << QVariant("") << true << QVariant("0000ABCD");
    QTest::newRow("empty firmware stored") << 271 << QVariant("1.2") << QVariant("") << true << QVariant("");
    QTest::newRow("empty map name stored") << 272 << QVariant("Hall") << QVariant("") << true << QVariant("");
    QTest::newRow("modified") << 260 << QVariant() << QVariant(true) << true << QVariant(true);
    QTest::newRow("location") << 268 << QVariant() << QVariant(42) << true << QVariant::fromValue<quint32>(42);
    QTest::newRow("state") << 270 << QVariant() << QVariant(5) << true << QVariant(5);
    // A role the item does not know is answered with false, and reading it back gives an invalid
    // QVariant.
    QTest::newRow("unknown role refused") << 300 << QVariant() << QVariant(1) << false << QVariant();
}

void tst_DeviceModel::itemSetData()
{
    QFETCH(int, role);
    QFETCH(QVariant, before);
    QFETCH(QVariant, value);
    DeviceItem item;
    // An invalid earlier value means the item starts fresh. The uid role is exempt from the check
    // because it answers false even when it stores.
    if (before.isValid())
        QVERIFY(item.setData(before, role, 0) || role == DeviceItem::UidRole);
    // QTEST compares with the column named here, in the current data row. The stored value is read
    // back separately below, since answer and effect differ for several roles.
    QTEST(item.setData(value, role, 0), "answer");
    QFETCH(QVariant, after);
    QCOMPARE(item.data(role, 0), after);
}

void tst_DeviceModel::itemColumns()
{
    DeviceItem item;
    QCOMPARE(item.data(DeviceItem::DMXAddressRole, 0).toInt(), 0); // starts at zero
    item.setData(QStringLiteral("Hall"), Qt::DisplayRole, 0);
    // The display role answers for column 0 alone, while the edit role gives the name whatever the
    // column. The item still reports a single column.
    QVERIFY(!item.data(Qt::DisplayRole, 1).isValid());
    QCOMPARE(item.data(Qt::EditRole, 1).toString(), QStringLiteral("Hall"));
    QCOMPARE(item.columnCount(), 1);
}

void tst_DeviceModel::itemChildren()
{
    DeviceItem root;
    // The insert position has to lie between 0 and the current child count. On an empty root, -1
    // and 1 are both refused, while inserting zero children at 0 counts as success.
    QVERIFY(!root.insertChildren(-1, 1));
    QVERIFY(!root.insertChildren(1, 1));
    QVERIFY(root.insertChildren(0, 0));
    QVERIFY(root.insertChildren(0, 4));
    const QStringList names{"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
        root.child(i)->setData(names.at(i), Qt::DisplayRole, 0);
    QCOMPARE(root.child(2)->row(), 2);
    // A row outside the children gives a null pointer, so a caller can probe without checking
    // childCount() first.
    QCOMPARE(root.child(4), nullptr);
    QCOMPARE(root.child(-1), nullptr);
    // Rows 3 and 4 are asked for, but the last of the four children is row 3. The request is
    // refused as a whole, and D is not removed on its own. The next call takes out rows 1 and 2, B
    // and C, which moves D from row 3 to row 1.
    QVERIFY(!root.removeChildren(3, 2));
    QVERIFY(root.removeChildren(1, 2));
    QCOMPARE(root.childCount(), 2);
    QCOMPARE(root.child(0)->displayName(), QStringLiteral("A"));
    QCOMPARE(root.child(1)->displayName(), QStringLiteral("D"));
    QCOMPARE(root.child(1)->parent(), &root);
    // An item without a parent has no place among siblings and reports row 0.
    QCOMPARE(root.row(), 0);
}

void tst_DeviceModel::modelSetDataSignals()
{
    DeviceModel model;
    // A network is the quickest way to a valid index: it needs no map and its row appears at once.
    model.addNetwork(QStringLiteral("eth0"), QString(), QString());
    const QModelIndex row = model.index(0, 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(row, 0, DeviceItem::DMXAddressRole)); // ignored value, still announced
    QCOMPARE(changed.size(), 1);
    // An empty role list in dataChanged tells views that any role may have changed, so they
    // refresh the whole row.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
    // The model announces a change when the item answers true. The uid answers false, so it is
    // stored without a signal and the count stays at 1. Code that sets a uid this way cannot count
    // on views hearing of it.
    QVERIFY(!model.setData(row, QVariant::fromValue<quint64>(9), DeviceItem::UidRole));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(row.data(DeviceItem::UidRole).toULongLong(), 9u);
    QVERIFY(!model.setHeaderData(0, Qt::Horizontal, QStringLiteral("x")));
}

void tst_DeviceModel::invalidIndexStoresNothing()
{
    DeviceModel model;
    // The tester follows the model's signals and checks its structure after them. In Fatal mode a
    // broken rule, such as a wrong row count around an insertion, aborts the run at the point
    // where it happens.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // An invalid index stands for the hidden root item, which getItem() hands out below. Without
    // the refusal, these writes would rename the root and turn it into a port.
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(!model.setData(QModelIndex(), 3, DeviceItem::TypeRole));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(model.getItem(QModelIndex())->displayName(), QStringLiteral("Root"));
    QCOMPARE(model.getItem(QModelIndex())->getDeviceType(), 0);
}

void tst_DeviceModel::flags_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("draggable");
    QTest::newRow("state 0") << 0 << true;
    QTest::newRow("state 1") << 1 << true;
    QTest::newRow("state 2") << 2 << true;
    // The state decides whether a row can be dragged. State 5 loses the drag flag but stays
    // selectable and enabled.
    QTest::newRow("state 5, not configurable") << 5 << false;
}

void tst_DeviceModel::flags()
{
    QFETCH(int, state);
    DeviceModel model;
    model.addNetwork(QStringLiteral("eth0"), QString(), QString());
    const QModelIndex row = model.index(0, 0);
    model.setData(row, state, DeviceItem::StateRole);
    const Qt::ItemFlags flags = model.flags(row);
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable));
    QVERIFY(flags.testFlag(Qt::ItemIsEnabled));
    QTEST(flags.testFlag(Qt::ItemIsDragEnabled), "draggable");
    // The invalid index gets no flags at all, so the area outside the rows is neither selectable
    // nor a drag source.
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
}

void tst_DeviceModel::networksNewestFirstOncePerName()
{
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addNetwork(QStringLiteral("eth0"), QStringLiteral("192.168.1.10"), QStringLiteral("255.255.255.0"));
    model.addNetwork(QStringLiteral("USB Devices"), QString(), QString());
    model.addNetwork(QStringLiteral("eth0"), QStringLiteral("10.0.0.1"), QStringLiteral("255.0.0.0"));
    // New networks go in at row 0. eth0 came first and was pushed down to row 1 by USB Devices,
    // and the repeated eth0 does not bring it back up.
    QCOMPARE(childTexts(model), (QStringList{"USB Devices", "eth0"}));
    const QModelIndex eth = model.index(1, 0);
    QCOMPARE(eth.data(Qt::ToolTipRole).toString(), QStringLiteral("eth0"));
    QCOMPARE(eth.data(DeviceItem::TypeRole).toInt(), int(DeviceItem::NETWORK));
    QCOMPARE(eth.data(DeviceItem::IPAddressRole).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(eth.data(DeviceItem::SubnetRole).toString(), QStringLiteral("255.255.255.0"));
    QCOMPARE(model.getItem(eth)->getIPAddress(), QStringLiteral("192.168.1.10"));
    QCOMPARE(model.index(0, 0).data(DeviceItem::IPAddressRole).toString(), QString());
    // The name list has three entries here while the tree has two rows, so its size must not be
    // taken for the number of networks shown.
    QCOMPARE(model.networkNames().size(), 3);
}

void tst_DeviceModel::removeNetworkExactName()
{
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addNetwork(QStringLiteral("eth1"), QString(), QString());
    model.addNetwork(QStringLiteral("eth10"), QString(), QString());
    QVERIFY(!model.removeNetwork(QStringLiteral("wlan")));
    // The name has to match in full. "eth" is the start of both rows but removes neither. As the
    // newest row, eth10 sits in front of eth1, so a search by prefix for "eth1" would hit the
    // wrong row first.
    QVERIFY(!model.removeNetwork(QStringLiteral("eth")));
    QVERIFY(model.removeNetwork(QStringLiteral("eth1")));
    QCOMPARE(childTexts(model), QStringList{"eth10"});
}

void tst_DeviceModel::supplyRowsFollowTheMap()
{
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    model.setMapModel(nullptr); // ignored
    QCOMPARE(model.getMap(), &map);
    model.addNetwork(QStringLiteral("USB Devices"), QString(), QString());
    // Adding a supply to the map is enough: the model hears of it and makes the network row first
    // if there is none, then the supply below it. The new eth0 row goes in above USB Devices,
    // which was added earlier.
    DataSupply *a = addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    addSupply(map, 200, QStringLiteral("Supply B"), QStringLiteral("192.168.1.3"));
    QCOMPARE(childTexts(model), (QStringList{"eth0", "USB Devices"}));
    const QModelIndex eth = model.index(0, 0);
    // The network row shows the address of the adapter, not the supply's own 192.168.1.20. The
    // subnet stays empty because a network row made for a supply gets no mask, unlike one made by
    // addNetwork() with a mask.
    QCOMPARE(eth.data(DeviceItem::IPAddressRole).toString(), QStringLiteral("192.168.1.10"));
    QCOMPARE(eth.data(DeviceItem::SubnetRole).toString(), QString());
    // Supplies keep their order of arrival under the network, whereas networks are put in front.
    // Row numbers in the tests below depend on both rules.
    QCOMPARE(childTexts(model, eth), (QStringList{"Supply A", "Supply B"}));
    const QModelIndex supply = model.index(0, 0, eth);
    QCOMPARE(supply.data(Qt::ToolTipRole).toString(), QStringLiteral("Supply A"));
    QCOMPARE(supply.data(DeviceItem::TypeRole).toInt(), int(DeviceItem::DATA_SUPPLY));
    QCOMPARE(supply.data(DeviceItem::UidRole).toULongLong(), 100u);
    QCOMPARE(supply.data(DeviceItem::SerialNumberRole).toString(), ZQUtilities::serialNumberToString(100));
    QCOMPARE(supply.data(DeviceItem::IPAddressRole).toString(), QStringLiteral("192.168.1.20"));
    QCOMPARE(supply.data(DeviceItem::FirmwareVersionRole).toString(), a->getVersionString());
    QVERIFY(model.isDataSupply(supply));
    QVERIFY(!model.isDataSupply(eth));
    QCOMPARE(model.getModelIndexByUid(200), model.index(1, 0, eth));
}

void tst_DeviceModel::portAndFixtureRows()
{
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    // An expected message has to be registered before the code that prints it runs. Qt Test fails
    // the test if the message does not come, so this also checks that the port row is created, and
    // under which name.
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    Light *first = addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"), 0);
    first->setProperty(QStringLiteral("SFT Version"), QStringLiteral("3.1"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 10\"");
    // This light is built by hand so that its properties are set before the map announces it. The
    // row then has to read them from the light itself, without help from a later property change.
    Light *tenth = new Light(nullptr);
    tenth->setUID(1002);
    tenth->setSerialNumber(1002);
    tenth->setName(QStringLiteral("Cove 2"));
    tenth->setDataSupplyUID(100);
    tenth->setPortNumber(9);
    tenth->setChannel(21);
    tenth->setProperty(QStringLiteral("SFT Version"), QStringLiteral("3.1"));
    tenth->setProperty(QStringLiteral("Firmware Version"), QStringLiteral("4.0"));
    QVERIFY(map.addLight(tenth));
    // Cove 3 lands on port 0 again and joins the existing Port 1 row, so no further message is
    // announced.
    addLight(map, 100, 1003, 0, QStringLiteral("Cove 3"), 3);

    const QModelIndex supply = model.getModelIndexByUid(100);
    QCOMPARE(childTexts(model, supply), (QStringList{"Port 1", "Port 10"}));
    const QModelIndex port1 = model.index(0, 0, supply);
    QCOMPARE(port1.data(DeviceItem::TypeRole).toInt(), int(DeviceItem::PORT));
    QCOMPARE(port1.data(DeviceItem::UidRole).toULongLong(), 0u);
    // Port numbers start at 0 and names at 1: port 9 is called Port 10, and its row carries 9 in
    // the uid role. A port uid is thus no device uid, as smallUidsNeverHitNetworkOrPortRows
    // checks.
    QCOMPARE(model.index(1, 0, supply).data(DeviceItem::UidRole).toULongLong(), 9u);
    QCOMPARE(childTexts(model, port1), (QStringList{"Cove 1", "Cove 3"}));
    QVERIFY(model.isPort(port1));
    QCOMPARE(model.getChildCount(supply), 2);
    // Grandchildren are counted across the ports: two lights under Port 1 and one under Port 10
    // give 3.
    QCOMPARE(model.getGrandChildCount(supply), 3);

    const QModelIndex cove1 = model.getModelIndexByUid(1001);
    QVERIFY(model.isFixture(cove1));
    QCOMPARE(cove1.data(DeviceItem::DMXAddressRole).toInt(), 1); // start channel 0
    QCOMPARE(cove1.data(DeviceItem::SerialNumberRole).toString(), first->getSerialNumberString());
    QCOMPARE(cove1.data(DeviceItem::LocationRole).toUInt(), quint32(first->getLocationIndex()));
    // Firmware set after the row was made reaches it as a property change.
    QCOMPARE(cove1.data(DeviceItem::FirmwareVersionRole).toString(), QStringLiteral("3.1"));
    const QModelIndex cove2 = model.getModelIndexByUid(1002);
    // Cove 2 has both version properties when its row is made, and "Firmware Version" (4.0) is
    // preferred to "SFT Version" (3.1). With the second alone, as on Cove 1, that one is shown.
    QCOMPARE(cove2.data(DeviceItem::FirmwareVersionRole).toString(), QStringLiteral("4.0"));
    // The light's channel counts from 0 and the shown address from 1, so channel 21 becomes 22.
    QCOMPARE(cove2.data(DeviceItem::DMXAddressRole).toInt(), 22);
}

void tst_DeviceModel::rowsArriveFilled()
{
    MapModel map;
    DeviceModel model;
    model.setMapModel(&map);
    QStringList seen;
    // The row is read inside the rowsInserted handler, as a view would do it, so type and name
    // have to be set before the insertion is announced. It notes just the first row of each range,
    // which makes rows inserted together appear as one entry.
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &parent, int first) {
        const QModelIndex row = model.index(first, 0, parent);
        seen << QStringLiteral("%1:%2").arg(row.data(DeviceItem::TypeRole).toInt()).arg(row.data().toString());
    });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 2\"");
    addLight(map, 100, 1001, 1, QStringLiteral("Cove 1"));
    addLight(map, 100, 1002, 1, QStringLiteral("Cove 2"));
    // Network and supply rows appear at once. Light rows are held back, so neither the port nor
    // the two lights are in the tree yet.
    QCOMPARE(seen, (QStringList{"1:eth0", "2:Supply A"}));
    QVERIFY(model.getModelIndexByUid(1002).isValid()); // a lookup adds the rows still due
    // Cove 2 is missing from the list because it came in the same range as Cove 1. The row count
    // of 2 below shows that it did arrive.
    QCOMPARE(seen, (QStringList{"1:eth0", "2:Supply A", "3:Port 2", "4:Cove 1"}));
    QCOMPARE(model.rowCount(model.getModelIndexByUid(1001).parent()), 2); // one insertion per port
    addLight(map, 100, 1003, 1, QStringLiteral("Cove 3"));
    // QTRY_COMPARE runs the event loop while it waits, which lets the model add its pending light
    // without a lookup.
    QTRY_COMPARE(seen.size(), 5); // or once control returns
    QCOMPARE(seen.last(), QStringLiteral("4:Cove 3"));
    // No row was inserted blank and filled in later: that would have shown up as dataChanged.
    QCOMPARE(changed.size(), 0);
}

void tst_DeviceModel::fixtureWithoutSupplyRow()
{
    MapModel map;
    DeviceModel model;
    // The supply reaches the map before the tree follows it: no supply row.
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    // Setting the map follows what is announced from then on and does not read in what the map
    // already holds. For a full tree, the model has to be attached before the supplies are added.
    model.setMapModel(&map);
    QTest::ignoreMessage(QtInfoMsg, "DeviceModel::addFixture() DataSupply not found");
    addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"));
    addLight(map, 999, 1002, 0, QStringLiteral("No supply")); // not in the map: silently nothing
    // Works off the pending lights now, so the empty tree below means they were turned away and
    // not merely still waiting.
    model.flushPendingLights();
    QCOMPARE(model.rowCount(), 0);
    // The handlers take a bare uid and look the device up in the map. A uid the map does not know
    // leaves the tree as it was.
    model.handleNewDataSupply(12345); // unknown uid
    model.handleNewLight(12345);
    QCOMPARE(model.rowCount(), 0);
}

void tst_DeviceModel::updatesReachTheRows()
{
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    DataSupply *supply = addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    Light *light = addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"));

    supply->setName(QStringLiteral("Renamed"));
    supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.7")));
    // The row is found by uid, which a rename leaves alone. The tool tip follows the name, and
    // both are checked because they are separate roles.
    const QModelIndex supplyRow = model.getModelIndexByUid(100);
    QCOMPARE(supplyRow.data().toString(), QStringLiteral("Renamed"));
    QCOMPARE(supplyRow.data(Qt::ToolTipRole).toString(), QStringLiteral("Renamed"));
    QCOMPARE(supplyRow.data(DeviceItem::IPAddressRole).toString(), QStringLiteral("10.0.0.7"));

    light->setName(QStringLiteral("Cove East"));
    const QModelIndex row = model.getModelIndexByUid(1001);
    QCOMPARE(row.data().toString(), QStringLiteral("Cove East"));
    // The signal is sent by hand and the light itself is not touched, so the row takes the text
    // carried by the signal. 17 is shown as it stands: the property already counts from 1, unlike
    // the start channel.
    emit map.updatedLightProperty(1001, QStringLiteral("DMX Address"), QStringLiteral("17"));
    QCOMPARE(row.data(DeviceItem::DMXAddressRole).toInt(), 17);
    emit map.updatedLightProperty(1001, QStringLiteral("Firmware Version"), QStringLiteral("2.0"));
    QCOMPARE(row.data(DeviceItem::FirmwareVersionRole).toString(), QStringLiteral("2.0"));
    // Both version properties write to the same role, and once the row exists the latest change
    // wins. The preference for "Firmware Version" applies when a row is made.
    emit map.updatedLightProperty(1001, QStringLiteral("SFT Version"), QStringLiteral("2.1"));
    QCOMPARE(row.data(DeviceItem::FirmwareVersionRole).toString(), QStringLiteral("2.1"));
    emit map.updatedLightProperty(1001, QStringLiteral("dmx address"), QStringLiteral("30")); // letter case counts
    emit map.updatedLightProperty(1001, QStringLiteral("Resolution"), QStringLiteral("30"));
    QCOMPARE(row.data(DeviceItem::DMXAddressRole).toInt(), 17);
    // A fixture that no longer holds an address shows none, not its last one.
    emit map.updatedLightProperty(1001, QStringLiteral("DMX Address"), QString());
    QCOMPARE(row.data(DeviceItem::DMXAddressRole).toInt(), 0);
}

void tst_DeviceModel::lightChangesAnnouncedOncePerParent()
{
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    // Swallows the port messages while the tree is set up, instead of expecting each one by name.
    // The former handler has to be put back afterwards, because Qt Test relies on its own.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (int l = 0; l < 4; ++l)
        addLight(map, 100, 1001 + l, quint8(l / 2), QStringLiteral("Cove %1").arg(l));
    qInstallMessageHandler(previous);
    // Starts counting after the setup. The lights are split two to a port by l / 2: 1001 and 1002
    // on port 0, 1003 and 1004 on port 1.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 50; ++i) {
        emit map.updatedLightProperty(1001, QStringLiteral("DMX Address"), QString::number(10 + i));
        emit map.updatedLightProperty(1002, QStringLiteral("DMX Address"), QString::number(20 + i));
        emit map.updatedLightProperty(1004, QStringLiteral("SFT Version"), QString::number(i));
    }
    map.getLight(1003)->setName(QStringLiteral("Renamed"));
    // Values are stored at once and only the announcement waits. The last round set 20 + 49 = 69,
    // which is readable here while the spy has still seen nothing.
    QCOMPARE(model.getModelIndexByUid(1002).data(DeviceItem::DMXAddressRole).toInt(), 69);
    QCOMPARE(changed.size(), 0);
    map.deleteLight(1003); // a pending row that goes is not announced
    // One range per parent: the two ports and, for the supply the map
    // announced as changed, its network.
    QTRY_COMPARE(changed.size(), 3);
    // Qt requires both corners of a dataChanged range to share a parent, so changes under
    // different ports cannot be merged into one signal.
    for (const auto &args : changed) {
        const QModelIndex first = args.at(0).value<QModelIndex>();
        const QModelIndex last = args.at(1).value<QModelIndex>();
        QCOMPARE(first.parent(), last.parent());
        QVERIFY(first.row() <= last.row());
    }
    // The event loop has already delivered the collected changes. A further flush finds none and
    // must not announce them a second time.
    model.flushChangedRows(); // nothing left
    QCOMPARE(changed.size(), 3);
}

void tst_DeviceModel::unconfirmedValuesMarked_data()
{
    // What happens to the value, in order: "reply" stores the device's
    // value as it stands (unchanged, so no setter tells the tree), "typed" is
    // the user's value, "unanswered" puts the device's last value back
    // unmarked.
    QTest::addColumn<bool>("fixture");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("steps");
    // The expected value of UnconfirmedRole: 0 for no mark, otherwise the flag that says whether
    // the name or the address is in doubt.
    QTest::addColumn<int>("sign");

    const QString name = ReportedValues::name();
    const QString address = PROPERTY_DMX_ADDRESS;
    // The order matters: the device has to report a value first, or there would be nothing to put
    // back after the typed one.
    const QStringList unanswered{"reply", "typed", "unanswered"};
    // A typed value alone gives no mark, since no value from the device is known that it could
    // differ from.
    QTest::newRow("supply name never reported") << false << name << QStringList{"typed"} << 0;
    QTest::newRow("supply name reported") << false << name << QStringList{"reply"} << 0;
    QTest::newRow("supply name unanswered") << false << name << unanswered << int(DeviceItem::UnconfirmedName);
    // A later reply from the device settles the doubt and clears the mark left by the unanswered
    // change.
    QTest::newRow("supply name settled") << false << name << unanswered + QStringList{"reply"} << 0;
    QTest::newRow("fixture address never reported") << true << address << QStringList{"typed"} << 0;
    QTest::newRow("fixture address reported") << true << address << QStringList{"reply"} << 0;
    QTest::newRow("fixture address unanswered") << true << address << unanswered << int(DeviceItem::UnconfirmedAddress);
    QTest::newRow("fixture address settled") << true << address << unanswered + QStringList{"reply"} << 0;
    QTest::newRow("fixture name unanswered") << true << name << unanswered << int(DeviceItem::UnconfirmedName);
    QTest::newRow("fixture name settled") << true << name << unanswered + QStringList{"reply"} << 0;
}

void tst_DeviceModel::unconfirmedValuesMarked()
{
    QFETCH(bool, fixture);
    QFETCH(QString, key);
    QFETCH(QStringList, steps);
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    DataSupply *supply = addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    // Start channel 9 gives address 10, so the typed address 30 is a real change.
    Light *light = addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"), 9);
    const bool isName = key == ReportedValues::name();
    for (const QString &step : steps) {
        if (step == QLatin1String("reply")) {
            if (!fixture)
                DeviceReply::storeName(supply, QStringLiteral("Supply A"));
            else if (isName)
                DeviceReply::storeName(light, QStringLiteral("Cove 1"));
            else
                DeviceReply::markAll(light);
        } else if (step == QLatin1String("typed")) {
            if (!fixture)
                supply->setName(QStringLiteral("Typed"));
            else if (isName)
                light->setName(QStringLiteral("Typed"));
            else
                light->setProperty(PROPERTY_DMX_ADDRESS, QStringLiteral("30"));
        } else {
            // The call has to answer true: the earlier "reply" step left a value to go back to.
            QVERIFY(fixture ? DeviceReply::restoreUnconfirmed(light, key)
                            : DeviceReply::restoreUnconfirmed(supply, key));
        }
        // The tree learns of each step as a window would: after the event loop.
        QCoreApplication::processEvents();
    }
    const QModelIndex row = model.getModelIndexByUid(fixture ? 1001 : 100);
    QTEST(row.data(DeviceItem::UnconfirmedRole).toInt(), "sign");
    QFETCH(int, sign);
    const QString tip = row.data(Qt::ToolTipRole).toString();
    // The tool tip begins with the shown name in either case, and the note about the missing
    // confirmation is added only while a mark is set.
    QCOMPARE(tip.startsWith(row.data().toString()), true);
    QCOMPARE(tip.contains(QStringLiteral("not confirmed")), sign != 0);

    // A row made afresh (another tree on the same map) shows the same.
    DeviceModel fresh;
    // The new tree does not read in what the map already holds, so the signals are sent again by
    // hand, the supply first because a light needs its row. The first tree hears them too, but it
    // already has Port 1, so the message is expected once.
    fresh.setMapModel(&map);
    emit map.newDataSupply(100);
    if (fixture) {
        QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
        emit map.newLight(1001);
    }
    // The mark has to come from what is recorded about the device, not from changes that one
    // particular tree happened to see.
    QCOMPARE(fresh.getModelIndexByUid(fixture ? 1001 : 100).data(DeviceItem::UnconfirmedRole).toInt(), sign);
}

void tst_DeviceModel::deletedLightRemovesItsRowOnly()
{
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"));
    map.deleteLight(1001);
    // The lookup would also add rows still waiting. An invalid index therefore means that the
    // light is gone and not just late.
    QVERIFY(!model.getModelIndexByUid(1001).isValid());
    const QModelIndex supply = model.getModelIndexByUid(100);
    QCOMPARE(childTexts(model, supply), QStringList{"Port 1"}); // the empty port stays
    model.handleDeletedLight(4242);
    QCOMPARE(model.rowCount(supply), 1);
}

void tst_DeviceModel::smallUidsNeverHitNetworkOrPortRows()
{
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 2\"");
    addLight(map, 100, 1002, 1, QStringLiteral("Cove 2"));
    // Network rows carry uid 0 and ports their number: neither is a device.
    for (quint64 uid : {0ull, 1ull}) {
        // Port 1 carries 0 and Port 2 carries 1 in the uid role, so a lookup by uid alone would
        // return one of these rows. The delete below would then take a whole branch with it, which
        // the counts after the loop rule out.
        QVERIFY(!model.getModelIndexByUid(uid).isValid());
        model.handleDeletedLight(uid);
    }
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.rowCount(model.getModelIndexByUid(100)), 2);
    // A light whose uid is that of a port number still finds its own row.
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 3\"");
    // The light has uid 1 and sits on port 2, shown as Port 3. The Port 2 row also carries 1 and
    // comes earlier in the tree, so the search has to pass over it.
    addLight(map, 100, 1, 2, QStringLiteral("Low uid"));
    QCOMPARE(model.getModelIndexByUid(1).data().toString(), QStringLiteral("Low uid"));
    map.deleteLight(1);
    // Still three ports: the delete took the light, not the Port 2 row with the same number, and
    // the emptied Port 3 stays.
    QCOMPARE(model.rowCount(model.getModelIndexByUid(100)), 3);
    QVERIFY(!model.getModelIndexByUid(1).isValid());
}

void tst_DeviceModel::lookupFirstInDepthFirstOrder()
{
    MapModel map;
    DeviceModel model;
    QVERIFY(!model.getModelIndexByUid(100).isValid()); // empty tree
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"), QStringLiteral("eth0"));
    // Announced again on a newer network (first row): shown once, there.
    DataSupply *supply = map.getDataSupply(100);
    // The adapter name is changed first, because the handler reads it from the supply to decide
    // under which network the row belongs.
    supply->setNetworkAdapterName(QStringLiteral("eth1"));
    model.handleNewDataSupply(100);
    QCOMPARE(childTexts(model), (QStringList{"eth1", "eth0"}));
    QCOMPARE(model.getModelIndexByUid(100).parent(), model.index(0, 0));
    // The supply has left its old network. The emptied eth0 row remains, now at row 1 below the
    // newer eth1.
    QCOMPARE(model.rowCount(model.index(1, 0)), 0);
    model.handleNewDataSupply(100); // announced a third time: still one row
    QCOMPARE(model.rowCount(model.index(0, 0)), 1);
    QCOMPARE(model.getModelIndexByUid(100), model.index(0, 0, model.index(0, 0)));
}

void tst_DeviceModel::clearModelKeepsTheNetwork()
{
    MapModel map;
    DeviceModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"));
    model.addNetwork(QStringLiteral("Offline mapping"), QString(), QString());
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The name has to match in full here too: "eth" clears nothing and causes no reset.
    model.handleClearModel(QStringLiteral("eth"));
    QCOMPARE(reset.size(), 0);
    model.handleClearModel(QStringLiteral("eth0"));
    QCOMPARE(reset.size(), 1);
    // Clearing takes away what hangs below eth0 but leaves the row and its position. Offline
    // mapping stays in front as the newer network.
    QCOMPARE(childTexts(model), (QStringList{"Offline mapping", "eth0"}));
    QCOMPARE(model.rowCount(model.index(1, 0)), 0);
    // Neither uid may lead to a row after the reset. An index still pointing to one of the removed
    // items would be invalid.
    QVERIFY(!model.getModelIndexByUid(100).isValid());
    QVERIFY(!model.getModelIndexByUid(1001).isValid());
}

void tst_DeviceModel::testerOnModelAndProxy()
{
    MapModel map;
    DeviceModel model;
    DeviceSortFilterProxyModel proxy;
    // Keeps a parent visible when something below it matches. The filter text "o" occurs in "Cove
    // 0" but not in "Supply 0" or "eth0", so by text alone those parents depend on their children.
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&model);
    // Both testers are attached before there are any rows, so they follow each insertion, move and
    // removal from the start, in the model and in the sorted view of it.
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, DeviceSortFilterProxyModel::SortByIPAddress);
    proxy.changeFilter(DeviceSortFilterProxyModel::FilterDeviceState, 0);
    proxy.setFilterRegularExpression(
        QRegularExpression(QStringLiteral("o"), QRegularExpression::CaseInsensitiveOption));
    model.setMapModel(&map);
    model.addNetwork(QStringLiteral("USB Devices"), QString(), QString());

    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (int s = 0; s < 3; ++s) {
        const quint64 supplyUid = 100 + s;
        addSupply(map, supplyUid, QStringLiteral("Supply %1").arg(s), QStringLiteral("10.0.0.%1").arg(9 - s),
                  s == 2 ? QStringLiteral("eth1") : QStringLiteral("eth0"));
        // Six lights go onto three ports by l % 3, two on each. Their start channels fall from 15
        // to 0 as the names count up, so the order by name and the order by address disagree.
        for (int l = 0; l < 6; ++l)
            addLight(map, supplyUid, 1000 + s * 10 + l, quint8(l % 3), QStringLiteral("Cove %1").arg(l), 3 * (5 - l));
    }
    qInstallMessageHandler(previous);
    for (int l = 0; l < 6; ++l) {
        emit map.updatedLightProperty(1000 + l, QStringLiteral("DMX Address"), QString::number(100 - l));
        map.getLight(1010 + l)->setName(QStringLiteral("Renamed %1").arg(l));
    }
    // Sends out the collected changes now, so the proxy sorts and filters again before the state
    // change and the deletions that follow.
    model.flushChangedRows();
    model.setData(model.getModelIndexByUid(1003), 5, DeviceItem::StateRole);
    proxy.setSortOrder(Qt::DescendingOrder);
    proxy.setFilterRegularExpression(QRegularExpression());
    map.deleteLight(1001);
    map.deleteLight(1012);
    // Clearing keeps the eth0 row, which is why removing it below can still succeed. After both
    // removals, USB Devices is the one row left.
    model.handleClearModel(QStringLiteral("eth0"));
    QVERIFY(model.removeNetwork(QStringLiteral("eth1")));
    QVERIFY(model.removeNetwork(QStringLiteral("eth0")));
    QCOMPARE(model.rowCount(), 1);
}

void tst_DeviceModel::dragRecordsAndText()
{
    MapModel map;
    DeviceModel model;
    model.setMapModel(&map);
    QCOMPARE(model.mimeTypes(), QStringList{"fixture/x-fixture"});
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    // The serial number differs from the uid and needs more than 32 bits, so mixing up the two
    // fields or cutting the number short would show. Cove 2 uses 1002 for both.
    Light *a = addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"), 0, 0x123456789ABCull);
    Light *b = addLight(map, 100, 1002, 0, QStringLiteral("Cove 2"), 3);
    // The selection mixes two fixtures with a network row and an invalid index. The latter two are
    // skipped, and the fixtures keep the order of the selection, not that of the tree.
    const QModelIndexList indexes{model.getModelIndexByUid(1002), model.index(0, 0), QModelIndex(),
                                  model.getModelIndexByUid(1001)};
    // mimeData() hands the object over to the caller, so the test has to delete it.
    std::unique_ptr<QMimeData> mime(model.mimeData(indexes));
    const QByteArray data = mime->data(QStringLiteral("fixture/x-fixture"));
    QCOMPARE(data.size(), 40);
    const QList<Record> got = records(data);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).uid, qint64(1002));
    QCOMPARE(got.at(0).serial, qint64(1002));
    // This 3 is the number of channels. It only happens to equal the start channel given to Cove 2
    // above.
    QCOMPARE(got.at(0).channels, 3);
    QCOMPARE(got.at(1).uid, qint64(1001));
    QCOMPARE(got.at(1).serial, qint64(0x123456789ABCll));
    // Big-endian on the wire.
    QCOMPARE(data.mid(0, 8), QByteArray::fromHex("00000000000003EA"));
    const QString text = QString::fromLatin1(mime->data(QStringLiteral("text/plain")));
    // The plain text has one line per fixture: name, serial number and start channel, separated by
    // tabs. The channel is the raw one counted from 0, hence 3 and 0 and not 4 and 1, and it is
    // not the channel count of the binary records.
    QCOMPARE(
        text,
        QStringLiteral("Cove 2\t%1\t3\nCove 1\t%2\t0\n").arg(b->getSerialNumberString(), a->getSerialNumberString()));
}

void tst_DeviceModel::dragChannelCount_data()
{
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QString>("physical");
    QTest::addColumn<bool>("node");
    QTest::addColumn<int>("channels");
    // 12 physical pixels at 4 per cell make 3 cells, and 3 times the light's 3 channels gives 9.
    QTest::newRow("4 cells of 12 pixels, 3 channels") << "4"
                                                      << "12" << false << 9;
    // A cell count of 0 cannot be divided by and falls back to the light's own 3 channels.
    QTest::newRow("cell count 0") << "0"
                                  << "12" << false << 3;
    QTest::newRow("no pixel properties") << ""
                                         << "" << false << 3;
    // The same pixel values as in the first row, but on a node light they are left out of the
    // count.
    QTest::newRow("node light") << "4"
                                << "12" << true << 3;
    QTest::newRow("2 cells, no physical count") << "2"
                                                << "" << false << 3;
}

void tst_DeviceModel::dragChannelCount()
{
    QFETCH(QString, cells);
    QFETCH(QString, physical);
    QFETCH(bool, node);
    MapModel map;
    DeviceModel model;
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    QTest::ignoreMessage(QtInfoMsg, "Creating new port \"Port 1\"");
    Light *light = addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"));
    // Pins the base that the table counts with. If the default light had another channel count,
    // the expected 9 and 3 would no longer fit.
    QCOMPARE(light->getChannelCount(), 3);
    // An empty text in the table means that the property is not set at all, which is a different
    // case from setting it to an empty value.
    if (!cells.isEmpty())
        light->setProperty(QStringLiteral("Pixel Cell Count"), cells);
    if (!physical.isEmpty())
        light->setProperty(QStringLiteral("Physical Pixel Count"), physical);
    if (node)
        light->createNodeID();
    std::unique_ptr<QMimeData> mime(model.mimeData({model.getModelIndexByUid(1001)}));
    const QList<Record> got = records(mime->data(QStringLiteral("fixture/x-fixture")));
    QCOMPARE(got.size(), 1);
    QTEST(int(got.at(0).channels), "channels");
}

void tst_DeviceModel::dragWithoutFixtures()
{
    MapModel map;
    DeviceModel model;
    model.setMapModel(&map);
    addSupply(map, 100, QStringLiteral("Supply A"), QStringLiteral("192.168.1.20"));
    // A network and a supply are valid rows but not fixtures, so neither adds a record.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0, 0), model.getModelIndexByUid(100)}));
    // Both formats are present even without content. A drop target that checks the format alone
    // would accept this drag, and has to cope with zero records.
    QVERIFY(mime->hasFormat(QStringLiteral("fixture/x-fixture")));
    QVERIFY(mime->data(QStringLiteral("fixture/x-fixture")).isEmpty());
    QVERIFY(mime->hasFormat(QStringLiteral("text/plain")));
    QVERIFY(mime->data(QStringLiteral("text/plain")).isEmpty());
}

// Supplies main(), which creates the application object the event loop needs and runs the slots.
// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(tst_DeviceModel)
#include "tst_devicemodel.moc"
