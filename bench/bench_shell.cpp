// The main window: start-up from exec to its first paint, and a select-all
// over 20 000 fixture rows in the device tree. Runs under a virtual X server
// inside the test network (bench/run-bench-shell.sh).
//
//   bench_shell            the real program and a 20-line main-window peer,
//                          each started cold from exec to its first paint,
//                          quiet and with a spinning load on every core it
//                          may use; then the window's own stages and the
//                          selection runs; prints medians and ratios
//   bench_shell --startup  the window's stages in this process (from after
//                          QApplication); prints "phase <name> <ns>" lines
//   bench_shell --spin     spins until killed (the load of the loaded runs)
#include "ColorScreenRepresentation.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "Light.h"
#include "Lumaset.h"
#include "MapModel.h"
#include "ScratchProgramSettings.h"
#include "StartupResources.h"
#include "TristimulusFactory.h"
#include "access/VexaWriteInterface.h"

#include "BenchLoad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <sched.h>

namespace {
// An odd number, so that when no run is lost the median is the middle run itself.
constexpr int RUNS = 5;
constexpr int SUPPLIES = 20;
constexpr int PORTS = 4;
constexpr int LIGHTS_PER_PORT = 250; // 20 x 4 x 250 = 20 000 fixtures

// Works on its own copy, so the caller's list keeps the order of the runs; execRuns relies on that
// when it prints the first start. With an even count the upper middle is taken, not an average:
// four values give the one at index 2. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// Waits for the widget's first paint and returns the time it came, from the
// clock's start.
class FirstPaint : public QObject
{
public:
    // Has to be constructed before the widget gets its first paint event, otherwise a later paint
    // is taken for the first. The clock is held by reference, so it must outlive this object and
    // must not be restarted while wait() runs.
    FirstPaint(QWidget *widget, const QElapsedTimer &clock)
        : m_clock(clock)
    {
        widget->installEventFilter(this);
    }
    // Turns the event loop itself, because app.exec() is not running at this point and the paint
    // would otherwise not be delivered. There is no time limit here; for the start-up runs the
    // limit sits in the parent, in runChild.
    qint64 wait()
    {
        while (m_at < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return m_at;
    }

protected:
    // Notes the moment the paint event arrives, before the widget has drawn. Later paints leave
    // the time alone. Returning false lets the widget handle the event as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_at < 0)
            m_at = m_clock.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    // Negative means no paint yet; elapsed times are never below zero.
    qint64 m_at = -1;
};

// One settings folder for the whole process: QSettings keeps the first
// folder it was given. No start-up question, no discovery, the log in it.
QString scratchSettings()
{
    static QTemporaryDir scratch;
    // The settings are applied on the first call; later calls just hand back the same path.
    static bool written = false;
    if (!written) {
        written = true;
        ScratchProgramSettings::apply(scratch.path(), scratch.path());
    }
    return scratch.path();
}

// Does not return to main. The lines it prints are the protocol startupRuns reads: three words for
// a phase, two for the total, times in nanoseconds.
int coldStart(QApplication &app)
{
    // Done before either clock starts, so preparing the folder is not measured, and before
    // anything below can read the settings.
    scratchSettings();

    QElapsedTimer total;
    total.start();
    QElapsedTimer clock;
    clock.start();
    // Called for its construction alone, so that the cost falls in this phase and not in the
    // window's.
    TristimulusFactory::getInstance();
    std::printf("phase tristimulus %lld\n", static_cast<long long>(clock.nsecsElapsed()));
    clock.restart();
    ColorScreenRepresentation::setImageCacheFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    StartupResources::loadFonts();
    StartupResources::registerResourceBundles();
    StartupResources::applyStyleSheet(app);
    std::printf("phase resources %lld\n", static_cast<long long>(clock.nsecsElapsed()));
    clock.restart();
    VexaWriteInterface::getInstance();
    std::printf("phase bring-up %lld\n", static_cast<long long>(clock.nsecsElapsed()));

    clock.restart();
    auto *window = new Lumaset();
    // Taken before the window's own phases are printed, so the printing is left out of the window
    // figure.
    const qint64 built = clock.nsecsElapsed();
    // Blanks become hyphens because the reader splits lines at blanks and accepts exactly three
    // parts: "tool bar and dock" would otherwise give six and be dropped.
    for (const auto &phase : window->startupPhases())
        std::printf("phase %s %lld\n", qPrintable(QString(phase.first).replace(QLatin1Char(' '), QLatin1Char('-'))),
                    static_cast<long long>(phase.second));
    std::printf("phase window %lld\n", static_cast<long long>(built));
    clock.restart();
    FirstPaint paint(window, clock);
    std::printf("phase paint %lld\n", static_cast<long long>(paint.wait()));
    std::printf("total %lld\n", static_cast<long long>(total.nsecsElapsed()));
    // _Exit does not flush the C streams. Without this the lines would still sit in the buffer of
    // the pipe to the parent and be lost.
    std::fflush(stdout);
    // Sockets and worker threads end with the process.
    std::_Exit(0);
}

// Errors go straight to this process's stderr and stay out of the text that is parsed. A child
// that fails to start or exceeds two minutes gives an empty list, so that run adds no sample.
QStringList runChild(const QString &program, const QString &mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {mode});
    if (!child.waitForFinished(120000)) {
        // The second wait lets the killed child end before its QProcess is destroyed.
        child.kill();
        child.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// A raw reading of the steady clock and not a span, because execToFirstPaint subtracts it from a
// reading the child prints. Both must come from the same clock of the same machine.
qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts the program and returns the time from just before exec to the
// "first paint <ns>" line it writes, in ms (negative when none came).
double execToFirstPaint(const QString &program, const QProcessEnvironment &environment)
{
    static const QRegularExpression line(QStringLiteral("first paint (\\d+)"));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The marker line is looked for on stderr, so the channels stay apart and stdout is thrown
    // away.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardOutputFile(QProcess::nullDevice());
    const qint64 start = steadyNow();
    child.start(program, {});
    // Output is gathered over all reads and searched as a whole, since one read need not hold the
    // complete text.
    QByteArray seen;
    double result = -1;
    QElapsedTimer limit;
    limit.start();
    // Ends on the first of three: the line was found, two minutes have passed, or the child is
    // gone. The last two leave the result at -1.
    while (result < 0 && limit.elapsed() < 120000 && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(100);
        seen += child.readAllStandardError();
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(seen));
        // The child reports a clock reading, not a duration. A start at 5 000 000 000 and a paint
        // at 5 800 000 000 give 800 ms.
        if (match.hasMatch())
            result = double(match.captured(1).toLongLong() - start) / 1e6;
    }
    // The start has been measured or given up by now, so the program is not left to run on beside
    // the next one.
    child.kill();
    child.waitForFinished();
    return result;
}

// One spinning process per core the benchmark may use.
QList<QProcess *> startLoad(const QString &self)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores this process is allowed to run on, which can be fewer than the machine has.
    // If the call fails, 4 is assumed.
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 4;
    QList<QProcess *> spinners;
    for (int i = 0; i < cores; ++i) {
        auto *spinner = new QProcess;
        spinner->start(self, {QStringLiteral("--spin")});
        spinners << spinner;
    }
    // Waiting in a second loop lets the spinners start side by side, and holds the caller back
    // until each start has been waited for.
    for (QProcess *spinner : spinners)
        spinner->waitForStarted();
    return spinners;
}

// Spinners have no end of their own, so they are killed. Each is waited for before it is deleted,
// so the load is gone when this returns.
void stopLoad(const QList<QProcess *> &spinners)
{
    for (QProcess *spinner : spinners) {
        spinner->kill();
        spinner->waitForFinished();
        delete spinner;
    }
}

void execRuns(const QString &self, bool loaded)
{
    const QString settings = scratchSettings();
    // A cache folder of its own: the first start draws what later ones read.
    QTemporaryDir cache;
    // Both programs get this same environment: the system's own, with the settings and cache
    // folders replaced so that the user's are not used.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    // Turns on the debug messages of this logging category. Qt logs to stderr by default, the
    // channel execToFirstPaint searches.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumaset.startup.debug=true"));
    const QList<QProcess *> spinners = loaded ? startLoad(self) : QList<QProcess *>();
    // Read after the spinners have started. A load average climbs slowly, so the value before the
    // runs can lie well below the number of spinners.
    const QString loadBefore = BenchLoad::average();
    QList<double> ours;
    QList<double> peer;
    // The two programs take turns, so a slow drift of the machine touches both alike. A failed
    // start returns a negative time and is left out, which is why the sample counts are printed.
    for (int run = 0; run < RUNS; ++run) {
        const double a = execToFirstPaint(QStringLiteral(VEXA_LUMASET_PROGRAM), environment);
        const double b = execToFirstPaint(QStringLiteral(VEXA_SHELL_PEER_PROGRAM), environment);
        if (a >= 0)
            ours << a;
        if (b >= 0)
            peer << b;
    }
    const QString loadAfter = BenchLoad::average();
    stopLoad(spinners);
    const double o = median(ours);
    const double p = median(peer);
    std::printf("Lumaset from exec to the main window's first paint, %s (%d spinning processes; load average %s "
                "before, %s after; median of %lld / %lld runs, ms)\n",
                loaded ? "loaded" : "quiet", int(spinners.size()), qPrintable(loadBefore), qPrintable(loadAfter),
                static_cast<long long>(ours.size()), static_cast<long long>(peer.size()));
    std::printf("  Lumaset                      %9.1f   goal < 1000 loaded\n", o);
    std::printf("    of it the first start (a fresh cache folder): %.1f\n", ours.isEmpty() ? 0.0 : ours.first());
    std::printf("  20-line QMainWindow program  %9.1f\n", p);
    std::printf("  ratio Lumaset / peer: %.1f\n\n", p > 0 ? o / p : 0.0);
    std::fflush(stdout);
}

void startupRuns(const QString &program)
{
    QMap<QString, QList<double>> phases;
    QList<double> totals;
    // The map sorts by name, so this list keeps the phases in the order they were first printed.
    QStringList order;
    for (int run = 0; run < RUNS; ++run) {
        const QStringList lines = runChild(program, QStringLiteral("--startup"));
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            // "phase form 12500000" adds 12.5 to the samples of form. Lines of another shape are
            // skipped, among them the empty piece after the last line break.
            if (parts.size() == 3 && parts.at(0) == QLatin1String("phase")) {
                if (!order.contains(parts.at(1)))
                    order << parts.at(1);
                phases[parts.at(1)].append(ms(parts.at(2).toLongLong()));
            } else if (parts.size() == 2 && parts.at(0) == QLatin1String("total")) {
                totals.append(ms(parts.at(1).toLongLong()));
            }
        }
    }
    // The window's own stages are indented under "window".
    const QStringList inside = {"colour-library", "form",   "show",           "tool-bar-and-dock",
                                "library",        "wiring", "interface-list", "settings"};
    std::printf("Stages inside the process, from after QApplication to the first paint (median of %d: %lld "
                "measured, load average %s, ms)\n",
                RUNS, static_cast<long long>(totals.size()), qPrintable(BenchLoad::average()));
    for (const QString &name : order) {
        const bool sub = inside.contains(name);
        // The inner stages get two more blanks and a name field two narrower, 4 + 18 against 2 +
        // 20, so the numbers stay in one column.
        std::printf("  %s%-*s %9.1f\n", sub ? "  " : "", sub ? 18 : 20, qPrintable(name), median(phases.value(name)));
    }
    // This is the median of the measured totals, not the sum of the rows above: the inner stages
    // are already contained in the window's time.
    std::printf("  %-20s %9.1f\n\n", "total", median(totals));
    std::fflush(stdout);
}

// Fills the map model as a discovery would; the device tree follows it.
void buildInstallation(Lumaset *window, const QString &adapter, const QString &adapterName)
{
    MapModel *map = window->mapModel();
    DeviceModel *tree = window->deviceTree()->getModel();
    tree->addNetwork(adapterName, adapter, QStringLiteral("255.255.255.0"));
    // Declared outside the loops so that uids run on across ports and supplies: the second port of
    // the first supply starts at 0x100000 + 250.
    quint64 lightUid = 0x100000;
    for (int s = 0; s < SUPPLIES; ++s) {
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        const quint64 supplyUid = 0x1000 + quint64(s);
        supply->setUID(supplyUid);
        supply->setName(QStringLiteral("Supply %1").arg(s));
        // The last octet is s + 1, here 1 to 20, so SUPPLIES cannot go beyond 254 with this
        // scheme.
        supply->setIPAddress(QHostAddress(QStringLiteral("10.99.0.%1").arg(s + 1)));
        supply->setSerialNumber(0x00150000 + quint64(s));
        supply->setVersion(3);
        supply->setPortCount(PORTS);
        // Port numbers count from 1 while their index counts from 0. The fixtures below are given
        // the index.
        for (int p = 0; p < PORTS; ++p)
            supply->setPortNumber(p, quint8(p + 1));
        supply->setNetworkAdapter(adapter);
        supply->setNetworkAdapterName(adapterName);
        // A supply the model refuses still belongs to this function and is deleted. Its fixtures
        // are skipped with it, so none names a supply the model did not take.
        if (!map->addDataSupply(supply)) {
            delete supply;
            continue;
        }
        for (int p = 0; p < PORTS; ++p) {
            for (int l = 0; l < LIGHTS_PER_PORT; ++l, ++lightUid) {
                auto *light = new Light();
                light->setUID(lightUid);
                light->setName(QStringLiteral("Light %1").arg(lightUid));
                light->setSerialNumber(0x00AB0000 + lightUid);
                light->setDataSupplyUID(supplyUid);
                light->setPortNumber(quint8(p));
                if (!map->addLight(light))
                    delete light;
            }
        }
    }
    // Called before the caller looks for ports and counts their rows, so that fixtures still held
    // back are in the tree by then.
    tree->flushPendingLights();
}

void selectionRuns()
{
    // Has to precede the window, which would otherwise be built with other settings.
    scratchSettings();
    auto *window = new Lumaset();
    const QString adapter = QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_LOCAL_IP"));
    const QString adapterName = QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_IFACE"));
    // Without the test network's variables the loopback adapter is used, so the rows can be built
    // there too.
    buildInstallation(window, adapter.isEmpty() ? QStringLiteral("127.0.0.1") : adapter,
                      adapterName.isEmpty() ? QStringLiteral("lo") : adapterName);

    QTreeView *view = window->deviceTree()->getDeviceTree();
    QSortFilterProxyModel *proxy = window->deviceTree()->getProxyModel();
    DeviceModel *tree = window->deviceTree()->getModel();
    // Select-all as a view makes it: one range of fixture rows per port.
    QItemSelection all;
    qsizetype fixtureRows = 0;
    // Starts at the first top row and searches downwards, since ports are not top rows. -1 lifts
    // the limit on the number of hits.
    const QModelIndexList ports = tree->match(tree->index(0, 0), DeviceItem::TypeRole, DeviceItem::PORT, -1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    for (const QModelIndex &port : ports) {
        // The view shows the proxy model, so the selection has to be made of proxy indexes, not
        // source ones.
        const QModelIndex proxyPort = proxy->mapFromSource(port);
        const int rows = proxy->rowCount(proxyPort);
        // An empty port has no last row: rows - 1 would be -1 and give an invalid index.
        if (rows == 0)
            continue;
        // With nothing filtered out or refused this makes 20 x 4 = 80 ranges of 250 rows. They
        // cover column 0 alone, so the floor below meets one index per row.
        all.select(proxy->index(0, 0, proxyPort), proxy->index(rows - 1, 0, proxyPort));
        fixtureRows += rows;
    }

    QList<double> selectAll;
    QList<double> compile;
    QList<double> deselectAll;
    QList<double> floor;
    int targets = 0;
    for (int run = 0; run < RUNS; ++run) {
        QElapsedTimer clock;
        clock.start();
        // The floor: map the selection to the source model and read each
        // row's type and uid once, into a set.
        QSet<quint64> uids;
        for (const QModelIndex &index : proxy->mapSelectionToSource(all).indexes()) {
            if (index.data(DeviceItem::TypeRole).toInt() == DeviceItem::FIXTURE)
                uids.insert(index.data(DeviceItem::UidRole).toULongLong());
        }
        floor.append(ms(clock.nsecsElapsed()));

        clock.restart();
        // Calls the handler directly with the selected and deselected parts, leaving the view's
        // selection model untouched. Qt's own cost therefore stays out of this figure.
        window->onSelectionChanged(all, QItemSelection());
        selectAll.append(ms(clock.nsecsElapsed()));

        clock.restart();
        // Must run while the fixtures are selected, so it stands between selecting and
        // deselecting. The selection above already includes this work; here it is timed alone.
        targets = int(window->compileOutputInterfaceListForLightOutput().size());
        compile.append(ms(clock.nsecsElapsed()));

        clock.restart();
        // Besides being measured, this empties the selection so that the next run starts from the
        // same state.
        window->onSelectionChanged(QItemSelection(), all);
        deselectAll.append(ms(clock.nsecsElapsed()));
        if (!window->selectedFixtures().isEmpty())
            std::printf("deselection left fixtures selected\n");
    }
    // An untimed round to read the count, undone at once so that the run through the view starts
    // with nothing selected.
    window->onSelectionChanged(all, QItemSelection());
    const qsizetype selected = window->selectedFixtures().size();
    window->onSelectionChanged(QItemSelection(), all);

    // Once through the tree view's selection model, as a click on
    // "select all" runs (Qt's own selection bookkeeping included).
    QElapsedTimer viewClock;
    viewClock.start();
    // Rows widens the column 0 ranges to whole rows. This runs once, so the figure is a single
    // sample and not a median.
    view->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const double throughView = ms(viewClock.nsecsElapsed());

    std::printf("Select-all over %lld fixture rows (median of %d runs, ms)\n", static_cast<long long>(fixtureRows),
                RUNS);
    std::printf("  select all (onSelectionChanged, with the target list) %9.2f   goal < 100\n", median(selectAll));
    std::printf("  target list alone (%d targets)                       %9.2f\n", targets, median(compile));
    std::printf("  deselect all                                           %9.2f\n", median(deselectAll));
    std::printf("  floor: map to source, read type and uid per row         %9.2f\n", median(floor));
    std::printf("  ratio select all / floor: %.1f\n", median(floor) > 0 ? median(selectAll) / median(floor) : 0.0);
    std::printf("  selected fixtures after select all: %lld\n", static_cast<long long>(selected));
    std::printf("  once through the view's selection model                 %9.2f\n", throughView);
    // Needed before _Exit, which would drop buffered output. The process ends here, so main's
    // return after this call is not reached.
    std::fflush(stdout);
    std::_Exit(0);
}
} // namespace

int main(int argc, char *argv[])
{
    // Handled before QApplication exists, so a spinner needs no display and goes straight to using
    // its core. The volatile counter keeps the compiler from removing the empty loop.
    if (argc > 1 && std::strcmp(argv[1], "--spin") == 0) {
        for (volatile unsigned long n = 0;; n = n + 1) {
        }
    }
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--startup")))
        return coldStart(app);
    // The quiet runs come before the loaded ones, and each call makes a cache folder of its own,
    // so both begin with a fresh first start.
    execRuns(app.applicationFilePath(), false);
    execRuns(app.applicationFilePath(), true);
    // The stages are measured in child processes, because objects created once per process would
    // already exist on a second pass in this one. selectionRuns comes last since it ends the
    // process.
    startupRuns(app.applicationFilePath());
    selectionRuns();
    return 0;
}
