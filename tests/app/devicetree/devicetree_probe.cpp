// Writes what the independent Python checks read:
//   devicetree_probe drag <folder>     the drag payload of a few fixtures
//                                      (drag.bin, drag.txt) and the lights'
//                                      own facts (lights.json)
//   devicetree_probe order <folder>    supply addresses and fixture names in
//                                      source, ascending and descending order
//   devicetree_probe defaults          the dock's sort state after the saved
//                                      sorting defaults were applied
#include "AppVersion.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceSortFilterProxyModel.h"
#include "DeviceTreeFixture.h"
#include "SortWidget.h"
#include "UserSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QTextStream>

#include <cstdio>
#include <memory>

using namespace DeviceTreeFixture;

namespace {

// Ends the process through qFatal when the file cannot be opened or takes fewer bytes than given,
// so a check does not go on with a truncated file.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Fills the tree through the map, drags a selection of its rows and writes the payload beside the
// lights' own values, so that a reader can compare the two without using the model's code.
int drag(const QString &folder)
{
    MapModel map;
    DeviceModel model;
    // The map is attached before the devices are added, so the model is there to see them arrive.
    model.setMapModel(&map);
    addSupply(map, 0x0000A1B2C3D4ull, QStringLiteral("Supply A"), QStringLiteral("10.0.0.20"));
    QList<Light *> lights;
    // Serial and uid differ here (0xA1B2C3D40001 against 0x7001), so a payload that mixed them up
    // would show it.
    lights << addLight(map, 0x0000A1B2C3D4ull, 0x7001, 0, QStringLiteral("Cove 1"), 0, 0x0000A1B2C3D40001ull);
    // The accented letter takes two bytes in UTF-8, so the name's byte count differs from its
    // character count.
    lights << addLight(map, 0x0000A1B2C3D4ull, 0x7002, 0, QStringLiteral("Cove \u00e9 2"), 9, 0x7002);
    lights << addLight(map, 0x0000A1B2C3D4ull, 0x7003, 1, QStringLiteral("Pixel bar"), 511, 0xFFFFFFFF0001ull);
    // Four cells against twelve physical pixels: unequal counts tell apart which property a value
    // came from.
    lights.last()->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("4"));
    lights.last()->setProperty(QStringLiteral("Physical Pixel Count"), QStringLiteral("12"));
    lights << addLight(map, 0x0000A1B2C3D4ull, 0x7004, 1, QStringLiteral("Two cells"), 30, 0x7004);
    // The physical count stays unset here, so lights.json also holds what getProperty gives for a
    // property that was not set.
    lights.last()->setProperty(QStringLiteral("Pixel Cell Count"), QStringLiteral("2"));

    // A network and a supply among the dragged rows: skipped.
    QModelIndexList indexes{model.index(0, 0), model.getModelIndexByUid(0x0000A1B2C3D4ull)};
    // Facts are appended in the same loop as the dragged rows, so entry n of lights.json belongs
    // to the n-th dragged fixture.
    QJsonArray facts;
    for (Light *light : lights) {
        indexes << model.getModelIndexByUid(light->uid());
        // The 64-bit numbers go out as text, because many JSON readers hold numbers as doubles,
        // which are exact only up to 2^53.
        facts.append(
            QJsonObject{{QStringLiteral("serial"), QString::number(light->serialNumber())},
                        {QStringLiteral("uid"), QString::number(light->uid())},
                        {QStringLiteral("channels"), light->getChannelCount()},
                        {QStringLiteral("cells"), light->getProperty(QStringLiteral("Pixel Cell Count"))},
                        {QStringLiteral("physical"), light->getProperty(QStringLiteral("Physical Pixel Count"))},
                        {QStringLiteral("name"), light->name()},
                        {QStringLiteral("serialText"), light->getSerialNumberString()},
                        {QStringLiteral("channel"), light->channel()}});
    }
    // mimeData hands over a new object that the caller owns.
    std::unique_ptr<QMimeData> mime(model.mimeData(indexes));
    writeFile(folder + QStringLiteral("/drag.bin"), mime->data(DeviceModel::FixtureMimeType));
    writeFile(folder + QStringLiteral("/drag.txt"), mime->data(QStringLiteral("text/plain")));
    writeFile(folder + QStringLiteral("/lights.json"), QJsonDocument(facts).toJson());
    return 0;
}

// Reads the rows in the order the model presents them. Given the proxy, that is the sorted order;
// an invalid parent means the top level.
QJsonArray childTexts(const QAbstractItemModel &model, const QModelIndex &parent, int role)
{
    QJsonArray out;
    for (int r = 0; r < model.rowCount(parent); ++r)
        out.append(model.index(r, 0, parent).data(role).toString());
    return out;
}

// Builds the rows directly in the source model, without devices in the map, so malformed and empty
// addresses can be set as plain text. Then it reads the same rows back through the proxy in both
// directions.
int order(const QString &folder)
{
    MapModel map;
    DeviceModel model;
    DeviceSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    model.setMapModel(&map);
    // Addresses: valid ones whose text order differs from their number order,
    // malformed ones and empty ones.
    const QStringList addresses{"10.0.0.10",  "",         "10.0.0.9",        "9.1.1.1", "1.2.3",     "192.168.1.200",
                                "",           "10.1.1.1", "192.168.1.30",    "abc",     "10.0.0.10", "1.2.10",
                                "172.16.0.1", "0.0.0.0",  "255.255.255.255", "x.y",     "10.0.0.1"};
    model.addNetwork(QStringLiteral("eth0"), QStringLiteral("10.0.0.1"), QString());
    const QModelIndex network = model.index(0, 0);
    for (int i = 0; i < addresses.size(); ++i) {
        // A row is inserted empty and then filled role by role, and its index can only be taken
        // once it exists. Inserting at i keeps source row i equal to list entry i.
        model.insertRows(i, 1, network);
        const QModelIndex row = model.index(i, 0, network);
        model.setData(row, QStringLiteral("S%1").arg(i), Qt::DisplayRole);
        model.setData(row, int(DeviceItem::DATA_SUPPLY), DeviceItem::TypeRole);
        model.setData(row, addresses.at(i), DeviceItem::IPAddressRole);
    }
    // Covers digits inside names (2, 10, 20), names differing only in case, a repeated name, a
    // name that is a prefix of others ("Cov") and an accented letter beside its plain one.
    const QStringList names{"Cove 2", "Cove 10", "cove 1",  "Cove 1", "Wash",     "Cove 10",
                            "Zeta",   "alpha",   "Cove 20", "Cov",    "B\u00e4r", "Bar"};
    // The fixtures hang under a supply of a second network.
    model.addNetwork(QStringLiteral("eth1"), QString(), QString());
    // The newest network is expected at row 0, which moves eth0 to row 1; the lookup of the sorted
    // supplies below relies on the same order.
    const QModelIndex other = model.index(0, 0);
    model.insertRows(0, 1, other);
    const QModelIndex supply = model.index(0, 0, other);
    model.setData(supply, QStringLiteral("Fixtures"), Qt::DisplayRole);
    model.setData(supply, int(DeviceItem::DATA_SUPPLY), DeviceItem::TypeRole);
    model.insertRows(0, 1, supply);
    const QModelIndex port = model.index(0, 0, supply);
    model.setData(port, QStringLiteral("Port 1"), Qt::DisplayRole);
    model.setData(port, int(DeviceItem::PORT), DeviceItem::TypeRole);
    for (int i = 0; i < names.size(); ++i) {
        model.insertRows(i, 1, port);
        const QModelIndex row = model.index(i, 0, port);
        model.setData(row, names.at(i), Qt::DisplayRole);
        model.setData(row, int(DeviceItem::FIXTURE), DeviceItem::TypeRole);
    }

    // The source order is written too, so a reader can work out the expected orders from the input
    // alone.
    QJsonObject out;
    QJsonArray supplySource;
    for (int i = 0; i < addresses.size(); ++i)
        supplySource.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("S%1").arg(i)},
                                        {QStringLiteral("ip"), addresses.at(i)}});
    out.insert(QStringLiteral("supplies"), supplySource);
    out.insert(QStringLiteral("fixtures"), QJsonArray::fromStringList(names));
    // The sort role is set per item type, while the direction set in the loop applies to the whole
    // proxy.
    proxy.setSortRoleForType(DeviceItem::DATA_SUPPLY, DeviceSortFilterProxyModel::SortByIPAddress);
    proxy.setSortRoleForType(DeviceItem::FIXTURE, DeviceSortFilterProxyModel::SortByName);
    // Each pass writes two lists, under "ascendingSupplies" and "ascendingFixtures" and then the
    // descending pair.
    for (const auto &[key, sortOrder] :
         QList<QPair<QString, Qt::SortOrder>>{{"ascending", Qt::AscendingOrder}, {"descending", Qt::DescendingOrder}}) {
        proxy.setSortOrder(sortOrder);
        // Proxy indexes are taken again after the order changes, since sorting moves proxy rows;
        // the source indexes stay as they are.
        const QModelIndex proxySupply = proxy.mapFromSource(supply);
        out.insert(key + QStringLiteral("Supplies"),
                   childTexts(proxy, proxy.mapFromSource(model.index(1, 0)), Qt::DisplayRole));
        // Row 0 under the supply is its only port, so the sort order cannot change which row this
        // is.
        out.insert(key + QStringLiteral("Fixtures"),
                   childTexts(proxy, proxy.index(0, 0, proxySupply), Qt::DisplayRole));
    }
    writeFile(folder + QStringLiteral("/order.json"), QJsonDocument(out).toJson());
    return 0;
}

// Applies the stored sort settings to a dock and prints the state read back from its proxy and
// sort button, not the settings values themselves.
int defaults()
{
    // The application identity is set before the dock and the settings object are created, so both
    // start under it.
    AppVersion::applyApplicationIdentity();
    DeviceManagementWidget dock;
    UserSettings settings;
    // As the main window does at the end of loading its settings.
    dock.setSortRoles(settings.getEthernetSortingRole(), settings.getFixtureSortingRole());
    dock.setSortOrder(settings.getSortAscending());
    DeviceSortFilterProxyModel *proxy = dock.getProxyModel();
    // The settings file's path is part of the answer, so the caller can tell which file the values
    // came from.
    const QJsonObject out{{QStringLiteral("ethernetRole"), proxy->getEthernetSortRole()},
                          {QStringLiteral("fixtureRole"), proxy->getFixtureSortRole()},
                          {QStringLiteral("ascending"), proxy->getSortOrder() == Qt::AscendingOrder},
                          {QStringLiteral("button"), dock.getSortWidget()->sortMenuButton()->text()},
                          {QStringLiteral("settingsFile"), settings.fileName()}};
    // Compact form keeps the whole answer on one line of stdout, where the caller can parse it.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

// Exit code 0 means the mode ran to its end, 2 a wrong command line. A failed write ends in qFatal
// and gives no normal exit code.
int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, since the platform plugin is chosen there.
    // With "offscreen" the dock can be built without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Warnings and worse go to stderr, including the text of qFatal; debug and info messages are
    // dropped. Stdout is left to the JSON of the defaults mode.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtInfoMsg && type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const QStringList args = app.arguments();
    // value(1) gives an empty string when there is no argument, which matches no mode and ends at
    // the usage text.
    const QString mode = args.value(1);
    // The size check comes before at(2), which must not be called with an index out of range.
    if (mode == QLatin1String("drag") && args.size() == 3)
        return drag(args.at(2));
    if (mode == QLatin1String("order") && args.size() == 3)
        return order(args.at(2));
    if (mode == QLatin1String("defaults"))
        return defaults();
    std::fputs("usage: devicetree_probe drag|order <folder> | defaults\n", stderr);
    return 2;
}
