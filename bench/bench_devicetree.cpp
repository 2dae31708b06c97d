// Device tree speed (offscreen, one core): 5 120 fixtures (20 supplies x 16
// ports x 16) added through MapModel into the tree model, the proxy and the
// dock, without and with an active search; one filter keystroke with its
// result count; a storm of 50 000 updatedLightProperty signals; a sort-role
// switch; a grab() of the full tree viewport.
//
// Floor and peer in the same run: the lights added to a MapModel that no tree
// follows (the map's own share of the insert), and the same rows in a plain
// QStandardItemModel behind a QSortFilterProxyModel and a QTreeView with the
// default delegate (the peer).
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceSortFilterProxyModel.h"
#include "Light.h"
#include "MapModel.h"
#include "SearchWidget.h"

#include <QApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// 20 x 16 x 16 gives the 5 120 fixtures. The UID scheme and the peer's tree are built from these
// same constants.
constexpr int kSupplies = 20;
constexpr int kPorts = 16;
constexpr int kPerPort = 16;
constexpr int kStorm = 50000;
constexpr int kGrabs = 10;
constexpr double kInsertGoalMs = 1000;
constexpr double kKeystrokeGoalMs = 50;
constexpr double kStormGoalMs = 1000;
constexpr double kPaintGoalMs = 16;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The base lies far above every light UID, so supplies and lights never share a number.
quint64 supplyUid(int s)
{
    return 0x0000A0000000ull + quint64(s);
}

// Each supply has a block of 1000 UIDs, of which ports and fixtures use 0 to 255. Supply 1, port
// 2, fixture 3 is the base plus 1035. More than 1000 fixtures per supply would make blocks overlap
// and UIDs repeat.
quint64 lightUid(int s, int p, int f)
{
    return 0x100000ull + quint64(s) * 1000 + quint64(p) * kPerPort + quint64(f);
}

void fillMap(MapModel &map)
{
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        supply->setUID(supplyUid(s));
        supply->setSerialNumber(supplyUid(s));
        supply->setName(QStringLiteral("Supply %1").arg(s));
        supply->setIPAddress(QHostAddress(QStringLiteral("10.0.%1.%2").arg(s / 200).arg(s % 200 + 2)));
        supply->setNetworkAdapterName(QStringLiteral("eth0"));
        supply->setNetworkAdapter(QStringLiteral("10.0.0.1"));
        // The supply enters the map before its lights, which refer to it by UID.
        map.addDataSupply(supply);
        for (int p = 0; p < kPorts; ++p) {
            for (int f = 0; f < kPerPort; ++f) {
                auto *light = new Light(nullptr);
                light->setUID(lightUid(s, p, f));
                light->setSerialNumber(lightUid(s, p, f));
                light->setName(QStringLiteral("Cove %1-%2-%3").arg(s).arg(p).arg(f));
                light->setDataSupplyUID(supplyUid(s));
                light->setPortNumber(quint8(p));
                // Channels run against the names: fixture 0 gets channel 45 and fixture 15 gets 0.
                // Sorting by name and by address therefore gives opposite orders.
                light->setChannel((kPerPort - 1 - f) * 3);
                map.addLight(light);
            }
        }
    }
}

// All times are in milliseconds. The storm figure includes stormSignals. The peer run leaves
// results and stormSignals at 0.
struct Figures
{
    double insert = 0;
    double keystroke = 0;
    int results = 0;
    double storm = 0;
    double stormSignals = 0; // the signals alone, before the event loop runs
    double sortSwitch = 0;
    double paint = 0;
};

// Only a time strictly below the goal counts as met. The default peer of -1 leaves out the
// comparison; otherwise a ratio below 1 means the dock was faster than the peer.
void report(const char *what, double ms, double goal, double peer = -1)
{
    std::printf("  %-44s %9.1f ms  (goal < %.0f ms: %s)", what, ms, goal, ms < goal ? "met" : "missed");
    if (peer > 0)
        std::printf("  peer %9.1f ms, ratio %.2f", peer, ms / peer);
    std::printf("\n");
}

// Runs all the dock's measurements in sequence on one map, so each step starts from the state the
// last one left: the filter set by the keystroke stays active through the storm, the sort switch
// and the grabs.
Figures runDock(bool searchFirst)
{
    Figures figures;
    MapModel map;
    DeviceManagementWidget dock;
    // The map is attached while still empty, so the tree has to follow every single insertion.
    dock.getModel()->setMapModel(&map);
    dock.resize(376, 795);
    dock.show();
    QApplication::processEvents();
    if (searchFirst)
        dock.getSearchWidget()->lineEdit()->setText(QStringLiteral("Cove 1"));

    auto start = Clock::now();
    fillMap(map);
    // Still inside the timed span, so work the insertions queued for the event loop is counted
    // too.
    QApplication::processEvents();
    figures.insert = msSince(start);
    // Done between two measurements, so its cost falls into neither.
    dock.showAll();
    QApplication::processEvents();

    start = Clock::now();
    // The text must differ from the current one, or the line edit reports no change. "Cove 1"
    // occurs in the names of supplies 1 and 10 to 19, 11 x 256 = 2816 fixtures; "Cove 1-" only in
    // the 256 of supply 1.
    dock.getSearchWidget()->lineEdit()->setText(searchFirst ? QStringLiteral("Cove 1-") : QStringLiteral("Cove 1"));
    QApplication::processEvents();
    figures.keystroke = msSince(start);
    figures.results = dock.resultCount();

    // The fixed seed repeats the same storm in every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kSupplies * kPorts * kPerPort - 1);
    std::uniform_int_distribution<int> address(1, 512);
    start = Clock::now();
    for (int i = 0; i < kStorm; ++i) {
        // Splits a flat fixture number into supply, port and position. For n = 300 that is supply
        // 1, port 18 % 16 = 2 and position 12.
        const int n = pick(random);
        const int s = n / (kPorts * kPerPort);
        const int p = n / kPerPort % kPorts;
        // Emits the signal without changing the light, so the time is that of the listeners rather
        // than of the map's own property update.
        emit map.updatedLightProperty(lightUid(s, p, n % kPerPort), QStringLiteral("DMX Address"),
                                      QString::number(address(random)));
    }
    // Taken before the event loop runs: it holds what the directly connected slots cost, while the
    // full storm figure adds the work they put off.
    figures.stormSignals = msSince(start);
    QApplication::processEvents();
    figures.storm = msSince(start);

    start = Clock::now();
    dock.setSortRoles(0, 0);
    QApplication::processEvents();
    figures.sortSwitch = msSince(start);

    QTreeView *tree = dock.getDeviceTree();
    tree->viewport()->grab(); // warm the pixmap cache
    start = Clock::now();
    for (int i = 0; i < kGrabs; ++i)
        tree->viewport()->grab();
    figures.paint = msSince(start) / kGrabs;
    return figures;
}

// Nothing listens to this map, so only its own insertion cost is measured. The time is computed
// before the map is destroyed, so the teardown is not in it.
double mapFloor()
{
    MapModel map;
    const auto start = Clock::now();
    fillMap(map);
    return msSince(start);
}

Figures runPeer()
{
    Figures figures;
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    // Keeps the ancestors of a matching row; otherwise the network, supply and port rows, which do
    // not match, would hide their fixtures.
    proxy.setRecursiveFilteringEnabled(true);
    proxy.setDynamicSortFilter(true);
    proxy.setSourceModel(&model);
    // Dynamic sorting has no effect until a sort column is set.
    proxy.sort(0);
    QTreeView view;
    view.setModel(&proxy);
    view.setHeaderHidden(true);
    view.resize(376, 600);
    view.show();
    QApplication::processEvents();

    std::vector<QStandardItem *> fixtures;
    auto start = Clock::now();
    auto *network = new QStandardItem(QStringLiteral("eth0"));
    // Each parent joins the model before its children, so the proxy and the view see every row
    // arrive singly, as the dock's tree does. Filling a branch first would turn it into one
    // insertion.
    model.appendRow(network);
    for (int s = 0; s < kSupplies; ++s) {
        auto *supply = new QStandardItem(QStringLiteral("Supply %1").arg(s));
        network->appendRow(supply);
        for (int p = 0; p < kPorts; ++p) {
            auto *port = new QStandardItem(QStringLiteral("Port %1").arg(p + 1));
            supply->appendRow(port);
            for (int f = 0; f < kPerPort; ++f) {
                auto *fixture = new QStandardItem(QStringLiteral("Cove %1-%2-%3").arg(s).arg(p).arg(f));
                // Set before the item joins the model, so it causes no change signal. It is the
                // channel from fillMap plus 1: 46 for fixture 0, 1 for fixture 15.
                fixture->setData((kPerPort - 1 - f) * 3 + 1, DeviceItem::DMXAddressRole);
                port->appendRow(fixture);
                // Plain pointers for quick random picks in the storm; the model owns the items.
                fixtures.push_back(fixture);
            }
        }
    }
    QApplication::processEvents();
    figures.insert = msSince(start);
    view.expandAll();
    QApplication::processEvents();

    start = Clock::now();
    proxy.setFilterRegularExpression(
        QRegularExpression(QStringLiteral("Cove 1"), QRegularExpression::CaseInsensitiveOption));
    QApplication::processEvents();
    figures.keystroke = msSince(start);

    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, int(fixtures.size()) - 1);
    std::uniform_int_distribution<int> address(1, 512);
    start = Clock::now();
    // The proxy still sorts and filters by display text here, so new addresses neither move nor
    // hide rows.
    for (int i = 0; i < kStorm; ++i)
        fixtures[size_t(pick(random))]->setData(address(random), DeviceItem::DMXAddressRole);
    QApplication::processEvents();
    figures.storm = msSince(start);

    start = Clock::now();
    // With dynamic sorting on, changing the role sorts again at once, now by address.
    proxy.setSortRole(DeviceItem::DMXAddressRole);
    QApplication::processEvents();
    figures.sortSwitch = msSince(start);

    // An unrecorded first grab, as in the dock run, so both averages start warm.
    view.viewport()->grab();
    start = Clock::now();
    for (int i = 0; i < kGrabs; ++i)
        view.viewport()->grab();
    figures.paint = msSince(start) / kGrabs;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication reads it, and replaces any value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Drops debug, info and warning messages, so printing them does not add to the timings.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const int fixtures = kSupplies * kPorts * kPerPort;
    std::printf("bench_devicetree: %d fixtures (%d supplies x %d ports x %d), storm of %d property signals\n", fixtures,
                kSupplies, kPorts, kPerPort, kStorm);

    mapFloor(); // loads the device dictionary
    // The second call is the one kept; the first has already paid the one-time loading.
    const double floor = mapFloor();
    // The peer and both dock variants run once each, so these figures are single measurements, not
    // medians.
    const Figures peer = runPeer();
    const Figures plain = runDock(false);
    const Figures searching = runDock(true);

    std::printf("map model alone (floor): insert %.1f ms\n", floor);
    std::printf("dock, no search while inserting:\n");
    report("insert through MapModel (tree's share below)", plain.insert, kInsertGoalMs, peer.insert);
    // The difference of two separate runs, so noise in either one shows up here.
    std::printf("  %-44s %9.1f ms\n", "  of which the tree (insert - floor)", plain.insert - floor);
    report("filter keystroke \"Cove 1\"", plain.keystroke, kKeystrokeGoalMs, peer.keystroke);
    std::printf("  %-44s %9d\n", "  results", plain.results);
    report("50 000 updatedLightProperty", plain.storm, kStormGoalMs, peer.storm);
    std::printf("  %-44s %9.1f ms\n", "  of which the signals before the event loop", plain.stormSignals);
    report("sort-role switch (name, name)", plain.sortSwitch, kStormGoalMs, peer.sortSwitch);
    report("grab() of the full viewport", plain.paint, kPaintGoalMs, peer.paint);
    std::printf("dock, search \"Cove 1\" active while inserting:\n");
    // No peer is passed in this section, because the peer has no filter set while its rows are
    // inserted.
    report("insert through MapModel", searching.insert, kInsertGoalMs);
    report("filter keystroke \"Cove 1-\"", searching.keystroke, kKeystrokeGoalMs);
    std::printf("  %-44s %9d\n", "  results", searching.results);
    report("50 000 updatedLightProperty", searching.storm, kStormGoalMs);
    std::printf("  %-44s %9.1f ms\n", "  of which the signals before the event loop", searching.stormSignals);
    report("sort-role switch (name, name)", searching.sortSwitch, kStormGoalMs);
    report("grab() of the full viewport", searching.paint, kPaintGoalMs);
    // Returns 0 even when goals are missed; the result is in the printed lines.
    return 0;
}
