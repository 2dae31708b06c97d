// DeviceSortFilterProxyModel: the order per item type, the address order,
// the ordered filter list and the search over display, serial and address.
#include "DeviceItem.h"
#include "DeviceModel.h"
#include "DeviceSortFilterProxyModel.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QTest>

namespace {

using Proxy = DeviceSortFilterProxyModel;

// One source row as a braced list, so a test names just the leading values it needs. In {"Cove 2",
// "", "20", 10, 3} the empty text is the address, 20 the serial, 10 the DMX address and 3 the
// location; state and firmware keep their defaults.
struct Row
{
    Row(const char *name, const char *ip = "", const char *serial = "", int dmx = 0, quint32 location = 0,
        int state = 0, const char *firmware = "")
        : name(QString::fromUtf8(name))
        , ip(QString::fromUtf8(ip))
        , serial(QString::fromUtf8(serial))
        , dmx(dmx)
        , location(location)
        , state(state)
        , firmware(QString::fromUtf8(firmware))
    {
    }
    // Takes names put together at run time, such as QStringLiteral("Port %1").arg(1). The
    // delegation to Row("") picks the const char * constructor, so the other fields get their
    // defaults before the name is replaced.
    Row(const QString &text)
        : Row("")
    {
        name = text;
    }
    QString name;
    QString ip;
    QString serial;
    int dmx;
    quint32 location;
    int state;
    QString firmware;
};

using Filters = QList<QPair<int, QVariant>>;

// Rows added by hand under `parent` (the model's own insertRows/setData).
QModelIndex addRow(DeviceModel &model, const QModelIndex &parent, int type, const Row &row)
{
    // The row count before the insertion is the position of the new row. Rows are thus always
    // appended, and the indexes the tests hold for earlier rows keep their row numbers.
    const int r = model.rowCount(parent);
    model.insertRows(r, 1, parent);
    const QModelIndex index = model.index(r, 0, parent);
    model.setData(index, row.name, Qt::DisplayRole);
    model.setData(index, type, DeviceItem::TypeRole);
    model.setData(index, row.ip, DeviceItem::IPAddressRole);
    model.setData(index, row.serial, DeviceItem::SerialNumberRole);
    model.setData(index, row.dmx, DeviceItem::DMXAddressRole);
    // fromValue keeps the quint32 type of the location inside the variant.
    model.setData(index, QVariant::fromValue(row.location), DeviceItem::LocationRole);
    model.setData(index, row.state, DeviceItem::StateRole);
    model.setData(index, row.firmware, DeviceItem::FirmwareVersionRole);
    return index;
}

// Reads column 0 of the direct children only, in the order the given model presents them. Passed
// the proxy, it gives the sorted and filtered order; the default parent means the top level.
QStringList texts(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < model.rowCount(parent); ++r)
        out << model.index(r, 0, parent).data().toString();
    return out;
}

// A model with one network, already attached to a proxy. The model is declared before the proxy,
// so it is destroyed after it and the proxy does not outlive its source.
struct Tree
{
    DeviceModel model;
    Proxy proxy;
    QModelIndex network;

    Tree()
    {
        // With recursive filtering a row that fails the filter is still shown when a descendant
        // passes. The expected lists in filters and search depend on this: their networks,
        // supplies and ports often appear only as ancestors.
        proxy.setRecursiveFilteringEnabled(true);
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        model.addNetwork(QStringLiteral("eth0"), QStringLiteral("10.0.0.1"), QString());
        // A source index, taken once the network exists. Rows are added under it through the
        // model, while reading the sorted result needs proxyNetwork().
        network = model.index(0, 0);
    }
    // Maps afresh on each call, because a proxy index taken before a sort or filter change may no
    // longer fit. The result is invalid while the network is filtered out.
    QModelIndex proxyNetwork() const { return proxy.mapFromSource(network); }
};

} // namespace

// Each test fills a source model through addRow or addNetwork, changes the sort or filter settings
// on the proxy, and compares the texts read back through the proxy. Slots ending in _data supply
// the table for the test of the same name. Many tests also attach a QAbstractItemModelTester in
// Fatal mode, which aborts the run if the proxy breaks the item model rules while rows are
// inserted, sorted or filtered.
class tst_DeviceSortFilterProxyModel : public QObject
{
    Q_OBJECT

private slots:
    void addressOrder_data();
    void addressOrder();
    void addressOrderIsStrictWeak();
    void networksByAddressThenName();
    void suppliesByRole_data();
    void suppliesByRole();
    void suppliesWithoutAddressKeepSourceOrder();
    void fixturesByRole_data();
    void fixturesByRole();
    void portsByText();
    void refusedRolesKeepTheOrder();
    void filterList();
    void filters_data();
    void filters();
    void search_data();
    void search();
    void invalidSearchMatchesNothing();
    void grandChildCount();
    void noHeader();
};

// Each row gives the expected answer for both directions: "less" for (left, right) and "greater"
// for the swapped call. False in both columns means that the two addresses rank as equal.
void tst_DeviceSortFilterProxyModel::addressOrder_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("less");
    QTest::addColumn<bool>("greater");
    QTest::newRow("octets as numbers") << "10.0.0.9"
                                       << "10.0.0.10" << true << false;
    QTest::newRow("first octet") << "9.1.1.1"
                                 << "10.1.1.1" << true << false;
    QTest::newRow("equal") << "10.0.0.9"
                           << "10.0.0.9" << false << false;
    QTest::newRow("address before empty") << "10.0.0.9"
                                          << "" << true << false;
    QTest::newRow("two empty") << ""
                               << "" << false << false;
    QTest::newRow("non-decimal part counts 0") << "10.0.0.x"
                                               << "10.0.0.0" << false << false;
    // Plain text order would put the shorter "1.2.3" first, as it is a prefix of the other. Being
    // well formed therefore has to count before the text does.
    QTest::newRow("valid before malformed") << "1.2.3.4"
                                            << "1.2.3" << true << false;
    QTest::newRow("valid before dotless") << "200.2.3.4"
                                          << "abc" << true << false;
    QTest::newRow("malformed as text") << "1.2.3"
                                       << "1.2.4" << true << false;
    QTest::newRow("malformed before empty") << "1.2.3"
                                            << "" << true << false;
}

void tst_DeviceSortFilterProxyModel::addressOrder()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QTEST(Proxy::lessThanIPAddress(left, right), "less");
    QTEST(Proxy::lessThanIPAddress(right, left), "greater");
}

// Sorting algorithms need a strict weak order; without one the result is undefined. The loops
// check the rules over all triples of the 13 samples: nothing is less than itself, no pair is less
// both ways, and both "less" and "equal rank" carry over from a-b and b-c to a-c.
void tst_DeviceSortFilterProxyModel::addressOrderIsStrictWeak()
{
    const QStringList all{"10.0.0.10", "10.0.0.9", "",    "1.2.3", "1.2.3.4",         "abc",      "9.1.1.1",
                          "10.0.0.x",  "10.0.0.0", "1.2", "",      "255.255.255.255", "1.2.3.4.5"};
    auto less = &Proxy::lessThanIPAddress;
    for (const QString &a : all) {
        QVERIFY(!less(a, a));
        for (const QString &b : all) {
            QVERIFY2(!(less(a, b) && less(b, a)), qPrintable(a + " / " + b));
            for (const QString &c : all) {
                if (less(a, b) && less(b, c))
                    QVERIFY2(less(a, c), qPrintable(a + " < " + b + " < " + c));
                // Two values rank equal when neither is less than the other. If a equals b and b
                // equals c but a were less than c, the sorted order would depend on the input
                // order.
                const bool ab = !less(a, b) && !less(b, a);
                const bool bc = !less(b, c) && !less(c, b);
                if (ab && bc)
                    QVERIFY2(!less(a, c) && !less(c, a), qPrintable(a + " ~ " + b + " ~ " + c));
            }
        }
    }
}

void tst_DeviceSortFilterProxyModel::networksByAddressThenName()
{
    DeviceModel model;
    Proxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.addNetwork(QStringLiteral("USB Devices"), QString(), QString());
    model.addNetwork(QStringLiteral("eth1"), QStringLiteral("10.0.0.10"), QString());
    model.addNetwork(QStringLiteral("Offline mapping"), QString(), QString());
    model.addNetwork(QStringLiteral("eth0"), QStringLiteral("10.0.0.9"), QString());
    model.addNetwork(QStringLiteral("eth2"), QStringLiteral("9.1.1.1"), QString());
    // Called once all networks are in, before the first comparison. The later setSortOrder needs
    // no such call: the new order is read straight after it.
    proxy.sortTree();
    QCOMPARE(texts(proxy), (QStringList{"eth2", "eth0", "eth1", "Offline mapping", "USB Devices"}));
    proxy.setSortOrder(Qt::DescendingOrder);
    QCOMPARE(texts(proxy), (QStringList{"USB Devices", "Offline mapping", "eth1", "eth0", "eth2"}));
}

// The roles are written as raw numbers, so a change in their values fails here. Each role gives a
// different order, and none of them equals the insertion order C, A, B, so a sort that does
// nothing cannot pass.
void tst_DeviceSortFilterProxyModel::suppliesByRole_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("IP address") << 265 << QStringList{"B", "C", "A"};
    QTest::newRow("serial") << 266 << QStringList{"A", "C", "B"};
    QTest::newRow("name") << 0 << QStringList{"A", "B", "C"};
}

void tst_DeviceSortFilterProxyModel::suppliesByRole()
{
    QFETCH(int, role);
    Tree tree;
    QAbstractItemModelTester tester(&tree.proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"C", "10.0.0.9", "0000000B"});
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"A", "10.0.0.10", "0000000A"});
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"B", "9.1.1.1", "0000000C"});
    tree.proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, role);
    QCOMPARE(tree.proxy.getEthernetSortRole(), role);
    QTEST(texts(tree.proxy, tree.proxyNetwork()), "order");
    QStringList reversed;
    // QTEST looks up the column by its name, but building the reversed list needs the value
    // itself. Plain reversal is right for descending order only because no two supplies share a
    // key.
    QFETCH(QStringList, order);
    for (const QString &name : order)
        reversed.prepend(name);
    tree.proxy.setSortOrder(Qt::DescendingOrder);
    QCOMPARE(texts(tree.proxy, tree.proxyNetwork()), reversed);
}

// Two supplies without an address rank equal, and the sort is stable, so they keep the order Z, A
// in which they were added. Unlike networks, they do not fall back to the name.
void tst_DeviceSortFilterProxyModel::suppliesWithoutAddressKeepSourceOrder()
{
    Tree tree;
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"Z", ""});
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"M", "10.0.0.1"});
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"A", ""});
    tree.proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, Proxy::SortByIPAddress);
    QCOMPARE(texts(tree.proxy, tree.proxyNetwork()), (QStringList{"M", "Z", "A"}));
    tree.proxy.setSortOrder(Qt::DescendingOrder);
    // Descending order is not the mirror image of M, Z, A. The supply with an address moves to the
    // end, but Z stays before A because equal rows are not swapped.
    QCOMPARE(texts(tree.proxy, tree.proxyNetwork()), (QStringList{"Z", "A", "M"}));
}

void tst_DeviceSortFilterProxyModel::fixturesByRole_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("order");
    // The DMX addresses are 2, 10, 30 and 40 in this order. As text "10" would come before "2", so
    // the comparison has to be numeric.
    QTest::newRow("DMX, 2 before 10") << 267 << QStringList{"Cove 10", "Cove 2", "cove 1", "Cove 1"};
    // Names compare by character code: "Cove 10" is before "Cove 2", and the lower case "cove 1"
    // comes after all names with a capital C.
    QTest::newRow("name, 10 before 2, upper case first") << 0 << QStringList{"Cove 1", "Cove 10", "Cove 2", "cove 1"};
    QTest::newRow("serial") << 266 << QStringList{"Cove 1", "cove 1", "Cove 2", "Cove 10"};
    // "Cove 2" and "cove 1" share location 3 and stay in the order they were added; locations 7
    // and 9 follow.
    QTest::newRow("location, ties keep source order") << 268 << QStringList{"Cove 2", "cove 1", "Cove 1", "Cove 10"};
}

void tst_DeviceSortFilterProxyModel::fixturesByRole()
{
    QFETCH(int, role);
    Tree tree;
    QAbstractItemModelTester tester(&tree.proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex supply = addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"S"});
    const QModelIndex port = addRow(tree.model, supply, DeviceItem::PORT, {"Port 1"});
    addRow(tree.model, port, DeviceItem::FIXTURE, {"Cove 2", "", "20", 10, 3});
    addRow(tree.model, port, DeviceItem::FIXTURE, {"Cove 1", "", "10", 40, 7});
    addRow(tree.model, port, DeviceItem::FIXTURE, {"Cove 10", "", "90", 2, 9});
    addRow(tree.model, port, DeviceItem::FIXTURE, {"cove 1", "", "11", 30, 3});
    tree.proxy.setSortRoleForType(DeviceItem::FIXTURE, role);
    QCOMPARE(tree.proxy.getFixtureSortRole(), role);
    // Mapped after the role is set, so the index belongs to the sorted state that is read next.
    const QModelIndex proxyPort = tree.proxy.mapFromSource(port);
    QTEST(texts(tree.proxy, proxyPort), "order");
}

// Ports have no choice of role. Their text is compared case sensitively and without regard to
// numbers, so "Port 10" precedes "Port 2" and "port 3" comes last.
void tst_DeviceSortFilterProxyModel::portsByText()
{
    Tree tree;
    const QModelIndex supply = addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"S"});
    for (const char *name : {"Port 2", "Port 10", "Port 1", "port 3"})
        addRow(tree.model, supply, DeviceItem::PORT, {QString::fromLatin1(name)});
    tree.proxy.sortTree();
    QCOMPARE(texts(tree.proxy, tree.proxy.mapFromSource(supply)),
             (QStringList{"Port 1", "Port 10", "Port 2", "port 3"}));
}

// A role that does not fit the item type is ignored: both stored roles and the row order stay as
// they were. Type 3 (ports) refuses even role 0, which supplies and fixtures accept.
void tst_DeviceSortFilterProxyModel::refusedRolesKeepTheOrder()
{
    Tree tree;
    // The address order is B, A and the name order is A, B. A refused role that took effect
    // through the back door would therefore show in the texts, not just in the getters.
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"B", "10.0.0.2"});
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"A", "10.0.0.3"});
    QCOMPARE(tree.proxy.getEthernetSortRole(), 0);
    QCOMPARE(tree.proxy.getFixtureSortRole(), 267);
    tree.proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, Proxy::SortByIPAddress);
    for (const auto &[type, role] : QList<QPair<int, int>>{{2, 257}, {2, 267}, {4, 265}, {4, 257}, {3, 0}}) {
        tree.proxy.setSortRoleForType(type, role);
        QCOMPARE(tree.proxy.getEthernetSortRole(), 265);
        QCOMPARE(tree.proxy.getFixtureSortRole(), 267);
        QCOMPARE(texts(tree.proxy, tree.proxyNetwork()), (QStringList{"B", "A"}));
    }
}

// The list holds one entry per filter kind. The second device type replaces the first, so type,
// firmware and 999 make 3; removing a kind that is not in the list changes nothing. No source
// model is needed for this.
void tst_DeviceSortFilterProxyModel::filterList()
{
    Proxy proxy;
    proxy.changeFilter(Proxy::FilterDeviceType, 4);
    proxy.changeFilter(Proxy::FilterFirmwareVersion, QStringLiteral("1.2"));
    proxy.changeFilter(Proxy::FilterDeviceType, 3);
    proxy.changeFilter(999, 1); // carried, tested by nothing
    QCOMPARE(proxy.getActiveFilterCount(), 3);
    proxy.removeFilter(Proxy::FilterDeviceState); // not there
    QCOMPARE(proxy.getActiveFilterCount(), 3);
    proxy.removeFilter(Proxy::FilterDeviceType);
    QCOMPARE(proxy.getActiveFilterCount(), 2);
}

// The two lists differ through recursive filtering. With the fixture filter only F1 and F2 pass
// themselves, while eth0, S1 and Port 1 are shown merely to hold them.
void tst_DeviceSortFilterProxyModel::filters_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QStringList>("shown"); // depth first, every shown row
    QTest::addColumn<QStringList>("accepted"); // rows that pass themselves
    using F = QList<QPair<int, QVariant>>;
    const QStringList all{"eth0", "S1", "Port 1", "F1", "F2", "Port 2", "S2", "Port 3"};
    QTest::newRow("none") << F{} << all << all;
    QTest::newRow("fixtures") << F{{257, 4}} << QStringList{"eth0", "S1", "Port 1", "F1", "F2"}
                              << QStringList{"F1", "F2"};
    QTest::newRow("type 0 rejects all") << F{{257, 0}} << QStringList{} << QStringList{};
    // Of the rows built below only F2 has state 5, so it alone disappears; rows with state 0,
    // ports and supplies among them, pass on their own.
    QTest::newRow("configurable hides state 5")
        << F{{270, 0}} << QStringList{"eth0", "S1", "Port 1", "F1", "Port 2", "S2", "Port 3"}
        << QStringList{"eth0", "S1", "Port 1", "F1", "Port 2", "S2", "Port 3"};
    QTest::newRow("not configurable") << F{{270, 5}} << QStringList{"eth0", "S1", "Port 1", "F2"} << QStringList{"F2"};
    // F2 carries "1.2.0" and S2 carries "1.2 " with a trailing blank. Neither matches "1.2", so
    // the comparison is neither by prefix nor trimmed.
    QTest::newRow("firmware exact") << F{{271, QStringLiteral("1.2")}} << QStringList{"eth0", "S1", "Port 1", "F1"}
                                    << QStringList{"F1"};
    QTest::newRow("unknown kind lets all through") << F{{999, 1}} << all << all;
}

void tst_DeviceSortFilterProxyModel::filters()
{
    QFETCH(Filters, filters);
    Tree tree;
    QAbstractItemModelTester tester(&tree.proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex s1 = addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"S1", "10.0.0.2"});
    const QModelIndex p1 = addRow(tree.model, s1, DeviceItem::PORT, {"Port 1"});
    addRow(tree.model, p1, DeviceItem::FIXTURE, {"F1", "", "1", 1, 0, 0, "1.2"});
    addRow(tree.model, p1, DeviceItem::FIXTURE, {"F2", "", "2", 4, 0, 5, "1.2.0"});
    addRow(tree.model, s1, DeviceItem::PORT, {"Port 2"});
    const QModelIndex s2 =
        addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"S2", "10.0.0.3", "", 0, 0, 0, "1.2 "});
    addRow(tree.model, s2, DeviceItem::PORT, {"Port 3"});
    tree.proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, Proxy::SortByIPAddress);
    for (const auto &filter : filters)
        tree.proxy.changeFilter(filter.first, filter.second);
    QStringList shown;
    QStringList accepted;
    // A std::function and not a plain lambda, since the walk has to name itself to go down a
    // level. It visits a parent before its children, which gives the depth-first order of the
    // expected lists.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < tree.proxy.rowCount(parent); ++r) {
            const QModelIndex index = tree.proxy.index(r, 0, parent);
            shown << index.data().toString();
            // rowAccepted takes a proxy index and tells whether the row passes by itself, which
            // separates real matches from rows shown for a descendant.
            if (tree.proxy.rowAccepted(index))
                accepted << index.data().toString();
            walk(index);
        }
    };
    walk(QModelIndex());
    QTEST(shown, "shown");
    QTEST(accepted, "accepted");
}

void tst_DeviceSortFilterProxyModel::search_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty matches all") << "" << QStringList{"eth0", "Hall", "Port 1", "Cove", "Stage"};
    // A match does not bring its children along: Hall is shown, but Port 1 and Cove below it are
    // not.
    QTest::newRow("supply name") << "hall" << QStringList{"eth0", "Hall"};
    // Found in the serial 00ABCD01, which also shows that the search ignores case when the
    // expression asks for it.
    QTest::newRow("serial only") << "abcd" << QStringList{"eth0", "Stage"};
    QTest::newRow("address") << "10\\.0\\.0\\.7" << QStringList{"eth0", "Stage"};
    QTest::newRow("fixture") << "cov" << QStringList{"eth0", "Hall", "Port 1", "Cove"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void tst_DeviceSortFilterProxyModel::search()
{
    QFETCH(QString, pattern);
    Tree tree;
    QAbstractItemModelTester tester(&tree.proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex hall = addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"Hall", "10.0.0.5", "0001"});
    const QModelIndex port = addRow(tree.model, hall, DeviceItem::PORT, {"Port 1"});
    addRow(tree.model, port, DeviceItem::FIXTURE, {"Cove", "", "0002"});
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"Stage", "10.0.0.7", "00ABCD01"});
    tree.proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, Proxy::SortByIPAddress);
    tree.proxy.setFilterRegularExpression(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    QStringList shown;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < tree.proxy.rowCount(parent); ++r) {
            const QModelIndex index = tree.proxy.index(r, 0, parent);
            shown << index.data().toString();
            walk(index);
        }
    };
    walk(QModelIndex());
    QTEST(shown, "shown");
}

// The unclosed bracket makes the expression invalid. The supply is named "Hall(" on purpose: a
// fallback to plain text search would find it and fail the test. acceptsRow takes a source index,
// as the row has no proxy index while it is hidden.
void tst_DeviceSortFilterProxyModel::invalidSearchMatchesNothing()
{
    Tree tree;
    addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"Hall(", "10.0.0.5"});
    tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("Hall(")));
    QCOMPARE(tree.proxy.rowCount(), 0);
    QVERIFY(!tree.proxy.acceptsRow(tree.model.index(0, 0)));
}

void tst_DeviceSortFilterProxyModel::grandChildCount()
{
    Tree tree;
    const QModelIndex supply = addRow(tree.model, tree.network, DeviceItem::DATA_SUPPLY, {"S"});
    for (int p = 0; p < 3; ++p) {
        const QModelIndex port = addRow(tree.model, supply, DeviceItem::PORT, {QStringLiteral("Port %1").arg(p + 1)});
        // Port p gets p + 1 fixtures, so the supply has 1 + 2 + 3 = 6 grandchildren. The names
        // start with the port number, as in F20, F21 and F22 for the last port.
        for (int f = 0; f <= p; ++f)
            addRow(tree.model, port, DeviceItem::FIXTURE, {QStringLiteral("F%1%2").arg(p).arg(f)});
    }
    const QModelIndex proxySupply = tree.proxy.mapFromSource(supply);
    QCOMPARE(tree.proxy.getGrandChildCount(proxySupply), 6);
    QCOMPARE(tree.model.getGrandChildCount(supply), 6);
    // Leaves the three fixtures of the last port. The proxy counts only rows that are shown, so
    // its count falls from 6 to 3.
    tree.proxy.setFilterRegularExpression(QRegularExpression(QStringLiteral("^F2")));
    // Mapped again rather than reusing proxySupply, because the filter change has rebuilt the rows
    // below.
    QCOMPARE(tree.proxy.getGrandChildCount(tree.proxy.mapFromSource(supply)), 3);
    QCOMPARE(tree.proxy.getGrandChildCount(QModelIndex()), 1); // the supply under the one network
    QCOMPARE(tree.proxy.getGrandChildCount(tree.proxy.index(0, 0, tree.proxy.mapFromSource(supply))), 0);
}

// QAbstractItemModel by default answers the display role with the section number plus one, so an
// invalid value here does not come from that default.
void tst_DeviceSortFilterProxyModel::noHeader()
{
    Tree tree;
    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), 257})
        QVERIFY(!tree.proxy.headerData(0, Qt::Horizontal, role).isValid());
    QVERIFY(!tree.proxy.headerData(3, Qt::Vertical).isValid());
}

QTEST_MAIN(tst_DeviceSortFilterProxyModel)
#include "tst_devicesortfilterproxymodel.moc"
