/*
 * Runs a soak as a chain of single-shot timer steps, so the program's event loop keeps working
 * between them. Each step checks its condition and then schedules itself again, schedules the next
 * step or ends the run through fail(). Two direct signal connections count the frames handed over
 * per port and time the ticks, while a process-wide message handler collects warnings.
 * beginWindow() and endWindow() bracket the measurement in the quiet middle of a frame period, and
 * report() joins the local counts with the simulator's.
 */
#include "SoakRun.h"

#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "EffectsPage.h"
#include "LogFile.h"
#include "Lumaset.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "PacedFloorSender.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {
// Guards g_messages only. The list is global because a Qt message handler is a plain function
// without an object, and messages can come from several threads.
QMutex g_messagesMutex;
QList<SoakRun::LoggedMessage> g_messages;
QtMessageHandler g_previousHandler = nullptr;
QElapsedTimer g_processClock;

// Fatal messages are recorded as "critical" as well. Info messages are passed on without being
// recorded, and debug messages are neither recorded nor passed on.
void tapMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        SoakRun::LoggedMessage message;
        message.msSinceStart = g_processClock.elapsed();
        message.type = type == QtWarningMsg ? QStringLiteral("warning") : QStringLiteral("critical");
        message.category = QString::fromLatin1(context.category ? context.category : "");
        message.text = text;
        // Decided when the message arrives: one that comes before the log file has a name stays
        // marked as not in the log, and report() leaves it out.
        message.inLogFile = !LogFile::fileName().isEmpty();
        // The lock ends with this block, before the previous handler is called. The mutex is not
        // recursive, so a handler that logs something itself would otherwise deadlock here.
        QMutexLocker lock(&g_messagesMutex);
        g_messages.append(message);
    }
    if (type != QtDebugMsg && g_previousHandler)
        g_previousHandler(type, context, text);
}

// Takes the number from the VmRSS line: "VmRSS:   123456 kB" loses its first 6 characters, is
// trimmed to "123456 kB" and gives 123456. The result is -1 when the file cannot be opened or has
// no such line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll().trimmed());
}

// The name of a port in m_forwarded, which must match the names in the simulator's "ports" object,
// because report() and darkPorts() look ports up by it. A negative port stands for a DMX frame
// without a port number and gives "address/dmx".
QString key(const QString &ip, int port)
{
    return port < 0 ? ip + QStringLiteral("/dmx") : ip + QLatin1Char('/') + QString::number(port);
}

// Warnings the run expects, all of the set-up: the read of every Lumatrace 12
// RGB fixture names the static value LED_CHEMISTRY of its model file, which
// the property catalogue has no entry for (one warning a fixture).
bool expectedMessage(const SoakRun::LoggedMessage &message, bool setUp)
{
    // The whole text has to match, and only during set-up; the same message after the output has
    // started counts as not expected.
    return setUp && message.text ==
        QLatin1String("[ERROR][INTERNAL] LED_CHEMISTRY, No meta data is available about this property");
}
} // namespace

SoakRun::SoakRun(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_floor(std::make_unique<PacedFloorSender>())
{
}

// Defined here, where PacedFloorSender is a complete type, because the header only
// forward-declares it and unique_ptr needs the full type to delete it.
SoakRun::~SoakRun() = default;

void SoakRun::installMessageTap()
{
    // The clock has to run before the handler is installed, since tapMessage() reads it for each
    // message it records.
    g_processClock.start();
    g_previousHandler = qInstallMessageHandler(tapMessage);
}

QList<SoakRun::LoggedMessage> SoakRun::loggedMessages()
{
    // The copy is made under the lock, so the caller can walk the list while other threads go on
    // logging.
    QMutexLocker lock(&g_messagesMutex);
    return g_messages;
}

void SoakRun::start(Lumaset &window)
{
    m_window = &window;
    m_clock.start();
    // In ms on m_clock, so 180 s becomes 180000. The one deadline covers both
    // waitForInstallation() and waitForOutput(), counted from here.
    m_setupDeadline = qint64(m_options.setupTimeoutSeconds) * 1000;
    // The Effects page hands each tick's port-out frames over as one batch.
    connect(NetworkActivity::getInstance(), &NetworkActivity::forwardSendPortOutFrames, this,
            [this](const QList<VexaLightDataInterface::PortOutFrame> &frames) {
                // Called even while nothing is counted, because atMidPeriod() needs the time of
                // the last hand-over before the window opens. The direct connection runs this
                // inside the emit, so the time stamp has no queueing delay; m_forwarded has no
                // lock, so the signal has to come from the thread this object's timers run in.
                noteHandOver();
                if (!m_counting)
                    return;
                for (const VexaLightDataInterface::PortOutFrame &frame : frames)
                    ++m_forwarded[key(frame.destination, frame.port)];
            },
            Qt::DirectConnection);
    connect(NetworkActivity::getInstance(), &NetworkActivity::forwardSendDmxFrame, this,
            [this](QString ip, quint16, quint16, QByteArray) {
                noteHandOver();
                if (m_counting)
                    ++m_forwarded[key(ip, -1)];
            },
            Qt::DirectConnection);
    std::printf("soak: %d supplies x %d ports, %d s measured after %d s of warm-up; load average %s\n",
                m_options.supplies, m_options.portsPerSupply, m_options.seconds, m_options.warmupSeconds,
                qPrintable(loadAverage()));
    std::fflush(stdout);
    // The first step waits for the event loop, so start() returns to its caller before the tree is
    // touched.
    QTimer::singleShot(0, this, &SoakRun::selectNetworkAndDiscover);
}

// Groups hand-overs into ticks by the gaps between them. With a 25 ms period the limit is 12.5 ms:
// hand-overs at 100.0, 100.4 and 125.1 ms make a tick starting at 100.0 and a new one at 125.1,
// which records an interval of 25.1 ms and a spread of 0.4 ms.
void SoakRun::noteHandOver()
{
    const qint64 now = m_clock.nsecsElapsed();
    // A hand-over more than half a period after the last one starts a new tick.
    if (m_inWindow && m_lastForwardNs >= 0 && now - m_lastForwardNs > qint64(m_period) * 500000) {
        // The first tick of the window only sets its start. A tick is recorded when the next one
        // begins, so the last tick of the window is not in the lists.
        if (m_tickStartNs >= 0) {
            m_tickIntervals.append(now - m_tickStartNs);
            m_tickSpreads.append(m_lastForwardNs - m_tickStartNs);
        }
        m_tickStartNs = now;
    }
    // Updated outside the window too: the last hand-over of the warm-up is what lets the first one
    // in the window be seen as a new tick.
    m_lastForwardNs = now;
}

// Ends the chain: callers return right after it without scheduling a further step. The code is
// kept in m_exitCode as well as passed to the event loop, since main() reads exitCode() when the
// program's own status is 0.
void SoakRun::fail(const QString &why)
{
    std::printf("soak: FAILED: %s\n", qPrintable(why));
    std::fflush(stdout);
    m_exitCode = 2;
    QCoreApplication::exit(2);
}

void SoakRun::selectNetworkAndDiscover()
{
    // The test interface's row, then "discover all" from the tree's menu.
    DeviceModel *model = m_window->deviceTree()->getModel();
    // Searches the top-level rows only and stops at the first hit.
    const QModelIndexList rows =
        model->match(model->index(0, 0), DeviceItem::IPAddressRole, testnet::localIp(), 1, Qt::MatchExactly);
    if (rows.isEmpty())
        return fail(QStringLiteral("no tree row for the interface %1").arg(testnet::localIp()));
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    // The view shows the proxy model, so an index of the source model has to be mapped before the
    // view's selection model can use it.
    const QModelIndex row = m_window->deviceTree()->getProxyModel()->mapFromSource(rows.first());
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (m_window->selectedNetworks().isEmpty())
        return fail(QStringLiteral("selecting the interface row selected no network"));
    std::printf("soak: discover all on %s\n", qPrintable(testnet::localIp()));
    std::fflush(stdout);
    m_window->deviceTree()->getScanAllDevices()->trigger();
    QTimer::singleShot(500, this, &SoakRun::waitForInstallation);
}

// Polls every 500 ms until the counts are reached and the window is idle. With the default options
// that takes 32 supplies and 32 x 6 = 192 lights; finding more does no harm. The deadline is
// checked last, so an installation that is complete at a late poll still passes.
void SoakRun::waitForInstallation()
{
    MapModel *map = m_window->mapModel();
    int supplies = 0;
    for (DataSupply *supply : map->getDataSupplys())
        supplies += supply && supply->getIPAddress().startsWith(testnet::simIp().section(QLatin1Char('.'), 0, 2));
    const int lights = int(map->getLights().size());
    auto *effectsAction = m_window->findChild<QAction *>(QStringLiteral("actionEffects"));
    // The page actions come back when the discovery and the reads have ended.
    const bool idle = effectsAction && effectsAction->isEnabled() && m_window->isEnabled();
    if (supplies >= m_options.supplies && lights >= m_options.supplies * m_options.lightsPerSupply && idle) {
        std::printf("soak: %d supplies and %d lights after %.1f s\n", supplies, lights, m_clock.elapsed() / 1000.0);
        std::fflush(stdout);
        QTimer::singleShot(1000, this, &SoakRun::selectSuppliesAndSweep);
        return;
    }
    if (m_clock.elapsed() > m_setupDeadline)
        return fail(QStringLiteral("installation incomplete: %1 supplies, %2 lights").arg(supplies).arg(lights));
    QTimer::singleShot(500, this, &SoakRun::waitForInstallation);
}

void SoakRun::selectSuppliesAndSweep()
{
    // Every supply row at once, as a shift-click over them makes it.
    DeviceModel *model = m_window->deviceTree()->getModel();
    QSortFilterProxyModel *proxy = m_window->deviceTree()->getProxyModel();
    const QModelIndexList rows = model->match(model->index(0, 0), DeviceItem::TypeRole, DeviceItem::DATA_SUPPLY, -1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    QItemSelection selection;
    for (const QModelIndex &row : rows) {
        const QModelIndex shown = proxy->mapFromSource(row);
        // A row the proxy filters out maps to an invalid index and is skipped, so fewer rows can
        // be selected than were found. The line printed below shows both the rows found and the
        // supplies the program sees as selected.
        if (shown.isValid())
            selection.select(shown, shown);
    }
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    // One select() call with the complete selection replaces the old one in a single change,
    // instead of one change for each row.
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::printf("soak: %d supply rows selected (%lld supplies in the selection)\n", int(rows.size()),
                static_cast<long long>(m_window->selectedSupplies().size()));

    // waitForInstallation() goes on to this step only after it has found this action and seen it
    // enabled.
    m_window->findChild<QAction *>(QStringLiteral("actionEffects"))->trigger();
    auto *effects = m_window->findChild<EffectsPage *>(QStringLiteral("effectsPage"));
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("m_standardEffectsComboBox"));
    if (!effects || !combo)
        return fail(QStringLiteral("no Effects page or effect chooser"));
    const int sweep = combo->findText(QStringLiteral("Sweep"));
    if (sweep < 0)
        return fail(QStringLiteral("no Sweep in the effect chooser"));
    combo->setCurrentIndex(sweep);
    // Read from g_processClock and not m_clock, because report() compares it with the time stamps
    // of the logged messages, which come from that clock.
    m_outputStartMs = g_processClock.elapsed();
    // Whole milliseconds, rounded down: 40 frames/s give 25 ms and 30 give 33 ms. The lower bound
    // of 1 keeps a frame rate of 0 from dividing by zero.
    m_period = int(1000u / std::max<unsigned>(1u, effects->frameRate()));
    std::printf("soak: Effects page, %s, %u frames/s (period %d ms)\n", qPrintable(combo->currentText()),
                unsigned(effects->frameRate()), m_period);
    std::fflush(stdout);
    QTimer::singleShot(500, this, &SoakRun::waitForOutput);
}

void SoakRun::waitForOutput()
{
    // Warm-up starts once every port receives frames.
    m_counting = true;
    const qint64 expected = qint64(m_options.supplies) * m_options.portsPerSupply;
    if (m_forwarded.size() >= expected) {
        std::printf("soak: frames on %lld ports; warm-up %d s\n", static_cast<long long>(m_forwarded.size()),
                    m_options.warmupSeconds);
        std::fflush(stdout);
        // The timer can fire at any point of a frame period, so atMidPeriod() delays the start of
        // the window until the middle of one.
        QTimer::singleShot(m_options.warmupSeconds * 1000, this, [this] { atMidPeriod([this] { beginWindow(); }); });
        return;
    }
    if (m_clock.elapsed() > m_setupDeadline)
        return fail(QStringLiteral("frames on %1 of %2 ports").arg(m_forwarded.size()).arg(expected));
    QTimer::singleShot(500, this, &SoakRun::waitForOutput);
}

void SoakRun::atMidPeriod(const std::function<void()> &step)
{
    // Tries again every millisecond until the last hand-over is half a period old, give or take 3
    // ms. With a 25 ms period the step runs 9.5 to 15.5 ms after it. When that span has passed,
    // the next hand-over sets the age back and a new span comes.
    const qint64 since = m_clock.nsecsElapsed() - m_lastForwardNs;
    const qint64 half = qint64(m_period) * 1000000 / 2;
    if (m_lastForwardNs >= 0 && since >= half - 3000000 && since <= half + 3000000) {
        step();
        return;
    }
    QTimer::singleShot(1, Qt::PreciseTimer, this, [this, step] { atMidPeriod(step); });
}

QJsonObject SoakRun::simulator(const QJsonObject &request)
{
    testnet::SimulatorClient client;
    return client.call(request, 30000);
}

void SoakRun::beginWindow()
{
    // The simulator's counters and m_forwarded are cleared together in the gap between two ticks.
    // A frame falling between the two resets would be counted on one side only and show up as a
    // difference in the report.
    const QJsonObject reset = simulator({{QStringLiteral("cmd"), QStringLiteral("frame_stats")},
                                         {QStringLiteral("reset"), true}});
    m_forwarded.clear();
    m_inWindow = true;
    m_measure.start();
    if (!reset.value(QStringLiteral("ok")).toBool())
        return fail(QStringLiteral("simulator frame counters: %1").arg(reset.value(QStringLiteral("error")).toString()));
    m_windowStartMs = m_clock.elapsed();
    m_loadAtStart = loadAverage();
    // Taken before the timer's first tick, so m_rss has an entry for the line printed below and
    // report() has its value after warm-up.
    sampleMemory();
    m_memoryTimer = new QTimer(this);
    connect(m_memoryTimer, &QTimer::timeout, this, &SoakRun::sampleMemory);
    m_memoryTimer->start(5000);
    // Started after the reset, so its datagrams are counted from zero, and with the engine's
    // period, so both intervals compare directly. A failure here does not end the run; the floor
    // line of the report then shows zeros.
    if (!m_floor->start(testnet::simIp(), m_period))
        std::printf("soak: the floor sender did not start\n");
    std::printf("soak: measuring %d s from %.1f s; VmRSS %lld kB\n", m_options.seconds, m_windowStartMs / 1000.0,
                static_cast<long long>(m_rss.last().second));
    std::fflush(stdout);
    // The window lasts a little longer than the option says, as its end waits for the middle of a
    // period too. That is why report() works with the measured m_windowNs.
    QTimer::singleShot(m_options.seconds * 1000, this, [this] { atMidPeriod([this] { endWindow(); }); });
}

void SoakRun::sampleMemory()
{
    // A failed read is stored as -1.
    m_rss.append({m_clock.elapsed(), residentKiB()});
}

void SoakRun::endWindow()
{
    // The last memory sample before the simulator's answer (some MB of JSON
    // with the histograms) is parsed.
    m_memoryTimer->stop();
    sampleMemory();
    const QJsonObject received = simulator({{QStringLiteral("cmd"), QStringLiteral("frame_stats")},
                                            {QStringLiteral("histogram"), true}});
    m_windowNs = m_measure.nsecsElapsed();
    // Counting and tick timing stop before report() reads the counts and lists.
    m_counting = false;
    m_inWindow = false;
    // Stopped only after the counters were fetched, so the floor's figures span the window. The
    // call waits for the thread to end.
    m_floor->stop();
    m_windowEndMs = m_clock.elapsed();
    m_loadAtEnd = loadAverage();
    if (!received.value(QStringLiteral("ok")).toBool())
        return fail(QStringLiteral("simulator frame counters: %1").arg(received.value(QStringLiteral("error")).toString()));
    report(received);
    const QStringList dark = darkPorts(received);
    // Back to the Settings page: the ports get their black frames.
    m_window->findChild<QAction *>(QStringLiteral("actionSettings"))->trigger();
    // The report is already printed and written at this point; ports without frames only change
    // the exit code to 3.
    if (!dark.isEmpty()) {
        std::printf("soak: FAILED: no frame reached %lld of %lld ports: %s\n", static_cast<long long>(dark.size()),
                    static_cast<long long>(testnet::simIps().size()) * m_options.portsPerSupply,
                    qPrintable(dark.join(QLatin1Char(' '))));
        std::fflush(stdout);
        m_exitCode = 3;
    } else {
        m_exitCode = 0;
    }
    // Leaves the event loop a second to send the black frames before the program quits.
    QTimer::singleShot(1000, this, &SoakRun::finish);
}

// Goes by the simulated addresses and not by m_forwarded, so a port the program never sent to is
// found as well. A port missing from the answer reads as an empty object with count 0 and is
// therefore dark.
QStringList SoakRun::darkPorts(const QJsonObject &received) const
{
    // Every port of every simulated supply, as the simulator names it.
    const QJsonObject ports = received.value(QStringLiteral("ports")).toObject();
    QStringList dark;
    for (const QString &address : testnet::simIps()) {
        for (int port = 1; port <= m_options.portsPerSupply; ++port) {
            const QString name = key(address, port);
            if (ports.value(name).toObject().value(QStringLiteral("count")).toDouble() <= 0)
                dark.append(name);
        }
    }
    return dark;
}

void SoakRun::finish()
{
    QCoreApplication::exit(m_exitCode);
}

void SoakRun::report(const QJsonObject &received)
{
    const double seconds = double(m_windowNs) / 1e9;
    const double rate = m_period > 0 ? 1000.0 / m_period : 0.0;
    // Rounded to the nearest frame: 600.02 s at 40 frames/s is 24000.8, which gives 24001. The
    // rate comes from the whole-millisecond period, so 33 ms counts as 30.3 frames/s.
    const qint64 ideal = qint64(seconds * rate + 0.5);
    const QJsonObject ports = received.value(QStringLiteral("ports")).toObject();

    const QString floorKey = key(testnet::simIp(), PacedFloorSender::FLOOR_PORT);
    // The union of the ports handed frames and those the simulator saw, so a port known to one
    // side only still gets a row. The floor's port is left out because it would distort the totals
    // and worst values.
    QStringList keys = m_forwarded.keys();
    for (const QString &name : ports.keys()) {
        if (!keys.contains(name) && name != floorKey)
            keys.append(name);
    }
    // The last number of the address is compared as a number, so 9 comes before 10; the part after
    // the slash is compared as text, which puts digits before "dmx".
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const QStringList x = a.split(QLatin1Char('/'));
        const QStringList y = b.split(QLatin1Char('/'));
        const quint32 ax = x.value(0).section(QLatin1Char('.'), 3).toUInt();
        const quint32 ay = y.value(0).section(QLatin1Char('.'), 3).toUInt();
        return ax != ay ? ax < ay : x.value(1) < y.value(1);
    });

    std::printf("\nSoak: %zu ports, %.1f s measured, %.0f frames/s (period %d ms): ideal %lld frames a port\n",
                size_t(keys.size()), seconds, rate, m_period, static_cast<long long>(ideal));
    std::printf("  %-20s %9s %9s %6s %8s %8s %8s %8s\n", "port", "handed", "received", "lost", "p50 ms", "p99 ms",
                "p99.9 ms", "max ms");
    qint64 handedTotal = 0;
    qint64 receivedTotal = 0;
    qint64 lostTotal = 0;
    double worstP99 = 0;
    double worstMax = 0;
    double worstP50Off = 0;
    QJsonArray rows;
    for (const QString &name : std::as_const(keys)) {
        const QJsonObject port = ports.value(name).toObject();
        const qint64 handed = m_forwarded.value(name);
        const qint64 got = qint64(port.value(QStringLiteral("count")).toDouble());
        const double p50 = port.value(QStringLiteral("p50_ms")).toDouble();
        const double p99 = port.value(QStringLiteral("p99_ms")).toDouble();
        const double p999 = port.value(QStringLiteral("p999_ms")).toDouble();
        const double max = port.value(QStringLiteral("max_ms")).toDouble();
        handedTotal += handed;
        receivedTotal += got;
        lostTotal += std::max<qint64>(0, handed - got);
        worstP99 = std::max(worstP99, p99);
        worstMax = std::max(worstMax, max);
        // A port without statistics reads as p50 0 and so is off by the whole period, while its
        // p99 and maximum of 0 leave the other worst values alone.
        worstP50Off = std::max(worstP50Off, std::abs(p50 - m_period));
        std::printf("  %-20s %9lld %9lld %6lld %8.2f %8.2f %8.2f %8.2f\n", qPrintable(name),
                    static_cast<long long>(handed), static_cast<long long>(got),
                    static_cast<long long>(handed - got), p50, p99, p999, max);
        // Keeps all that the simulator sent for the port and adds the name and the local count,
        // for the JSON report.
        QJsonObject row = port;
        row.insert(QStringLiteral("port"), name);
        row.insert(QStringLiteral("handed"), double(handed));
        rows.append(row);
    }
    const qint64 idealTotal = ideal * qint64(keys.size());
    std::printf("  %-20s %9lld %9lld %6lld\n", "all", static_cast<long long>(handedTotal),
                static_cast<long long>(receivedTotal), static_cast<long long>(handedTotal - receivedTotal));
    std::printf("  received / handed to the light task: %.6f   received / ideal (%lld): %.4f\n",
                handedTotal > 0 ? double(receivedTotal) / double(handedTotal) : 0.0,
                static_cast<long long>(idealTotal),
                idealTotal > 0 ? double(receivedTotal) / double(idealTotal) : 0.0);
    const QJsonObject senders = received.value(QStringLiteral("senders")).toObject();
    for (auto it = senders.begin(); it != senders.end(); ++it) {
        const QJsonObject sender = it.value().toObject();
        std::printf("  sender %s: %lld datagrams, %lld sequence numbers of its range missing\n",
                    qPrintable(it.key()), static_cast<long long>(sender.value(QStringLiteral("count")).toDouble()),
                    static_cast<long long>(sender.value(QStringLiteral("missing")).toDouble()));
    }
    std::printf("  kernel drops at the simulator: %lld\n",
                static_cast<long long>(received.value(QStringLiteral("kernel_drops")).toDouble()));
    std::printf("  frame interval: worst p99 %.2f ms (period %d ms, p99 - period %+.2f ms, goal within 2), "
                "worst max %.2f ms, worst |p50 - period| %.2f ms\n",
                worstP99, m_period, worstP99 - m_period, worstMax, worstP50Off);
    const QJsonObject floor = ports.value(floorKey).toObject();
    const double floorP99 = floor.value(QStringLiteral("p99_ms")).toDouble();
    std::printf("  floor (bare paced sender thread, same process and load): %lld received, "
                "p50 %.2f, p99 %.2f, p99.9 %.2f, max %.2f ms\n",
                static_cast<long long>(floor.value(QStringLiteral("count")).toDouble()),
                floor.value(QStringLiteral("p50_ms")).toDouble(), floorP99,
                floor.value(QStringLiteral("p999_ms")).toDouble(), floor.value(QStringLiteral("max_ms")).toDouble());
    // Relates the lateness of the program to that of the bare thread: with a 25 ms period, a worst
    // p99 of 25.8 and a floor p99 of 25.4 give 0.8 / 0.4 = 2.00. A floor within 0.05 ms of the
    // period prints 0.00, as the divisor would be too small to mean anything.
    std::printf("  ratio (worst p99 - period) / (floor p99 - period): %.2f\n",
                floorP99 - m_period > 0.05 ? (worstP99 - m_period) / (floorP99 - m_period) : 0.0);

    // Takes the list by value, so sorting leaves the member in its order. The index is q times
    // (size - 1), rounded down: of 1000 values p50 is at 499, p99 at 989 and the maximum at 999.
    // Values are converted from ns to ms, and an empty list gives 0.
    auto quantiles = [](QList<qint64> values) {
        std::sort(values.begin(), values.end());
        auto at = [&values](double q) {
            return values.isEmpty() ? 0.0 : double(values.at(qsizetype(q * double(values.size() - 1)))) / 1e6;
        };
        return QString::asprintf("p50 %.2f, p99 %.2f, p99.9 %.2f, max %.2f ms", at(0.5), at(0.99), at(0.999),
                                 at(1.0));
    };
    std::printf("  engine ticks at the page (GUI thread, %lld): intervals %s; hand-over of a tick's frames %s\n",
                static_cast<long long>(m_tickIntervals.size()), qPrintable(quantiles(m_tickIntervals)),
                qPrintable(quantiles(m_tickSpreads)));

    const qint64 rssStart = m_rss.isEmpty() ? 0 : m_rss.first().second;
    const qint64 rssEnd = m_rss.isEmpty() ? 0 : m_rss.last().second;
    qint64 rssMax = 0;
    for (const auto &sample : std::as_const(m_rss))
        rssMax = std::max(rssMax, sample.second);
    // Compares the first sample with the last, not with the maximum: 200000 kB growing to 205000
    // kB is +2.50 %. Without a positive first sample the growth is given as 0.
    const double growth = rssStart > 0 ? 100.0 * double(rssEnd - rssStart) / double(rssStart) : 0.0;
    std::printf("  VmRSS: %lld kB after warm-up, %lld kB at the end, max %lld kB (%lld samples): growth %+.2f %% "
                "(goal under 5)\n",
                static_cast<long long>(rssStart), static_cast<long long>(rssEnd), static_cast<long long>(rssMax),
                static_cast<long long>(m_rss.size()), growth);

    const QList<LoggedMessage> messages = loggedMessages();
    int inLog = 0;
    int duringOutput = 0;
    QJsonArray unexpected;
    QJsonArray expected;
    for (const LoggedMessage &message : messages) {
        if (!message.inLogFile)
            continue;
        ++inLog;
        // Both times are ms of g_processClock; a message from the moment the effect was chosen on
        // belongs to the output phase.
        const bool setUp = m_outputStartMs < 0 || message.msSinceStart < m_outputStartMs;
        duringOutput += setUp ? 0 : 1;
        QJsonObject item{{QStringLiteral("ms"), double(message.msSinceStart)},
                         {QStringLiteral("phase"), setUp ? QStringLiteral("set-up") : QStringLiteral("output")},
                         {QStringLiteral("type"), message.type},
                         {QStringLiteral("category"), message.category},
                         {QStringLiteral("text"), message.text}};
        (expectedMessage(message, setUp) ? expected : unexpected).append(item);
    }
    std::printf("  warnings in the log: %d (%d during the light output); %lld expected (LED_CHEMISTRY of the "
                "fixture reads), %lld not expected; log %s\n",
                inLog, duringOutput, static_cast<long long>(expected.size()),
                static_cast<long long>(unexpected.size()), qPrintable(LogFile::filePath()));
    // Prints at most 20 messages to keep the console readable; the JSON report has them all.
    for (qsizetype i = 0; i < std::min<qsizetype>(unexpected.size(), 20); ++i) {
        const QJsonObject item = unexpected.at(i).toObject();
        std::printf("    %8.1f s %s %s %s: %s\n", item.value(QStringLiteral("ms")).toDouble() / 1000.0,
                    qPrintable(item.value(QStringLiteral("phase")).toString()),
                    qPrintable(item.value(QStringLiteral("type")).toString()),
                    qPrintable(item.value(QStringLiteral("category")).toString()),
                    qPrintable(item.value(QStringLiteral("text")).toString().left(160)));
    }
    std::printf("  load average: %s at the start of the measurement, %s at its end\n", qPrintable(m_loadAtStart),
                qPrintable(m_loadAtEnd));
    std::fflush(stdout);

    // Without a path the printed report is the only result.
    if (m_options.reportPath.isEmpty())
        return;
    QJsonArray rss;
    for (const auto &sample : std::as_const(m_rss))
        rss.append(QJsonArray{double(sample.first), double(sample.second)});
    const QJsonObject document{
        {QStringLiteral("seconds"), seconds},
        {QStringLiteral("frame_rate"), rate},
        {QStringLiteral("period_ms"), m_period},
        {QStringLiteral("ideal_per_port"), double(ideal)},
        {QStringLiteral("ports"), rows},
        {QStringLiteral("simulator"),
         QJsonObject{{QStringLiteral("frames"), received.value(QStringLiteral("frames"))},
                     {QStringLiteral("senders"), senders},
                     {QStringLiteral("kernel_drops"), received.value(QStringLiteral("kernel_drops"))}}},
        {QStringLiteral("floor"), floor},
        {QStringLiteral("rss_kib"), rss},
        {QStringLiteral("warnings_unexpected"), unexpected},
        {QStringLiteral("warnings_expected"), expected},
        {QStringLiteral("load_start"), m_loadAtStart},
        {QStringLiteral("load_end"), m_loadAtEnd},
        {QStringLiteral("log_file"), LogFile::filePath()},
    };
    // QSaveFile writes to a temporary file and puts it in place on commit(), which is reached only
    // after a complete write, so a failure leaves no half-written report. It is only printed and
    // does not change the exit code.
    QSaveFile out(m_options.reportPath);
    const QByteArray bytes = QJsonDocument(document).toJson();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        std::fprintf(stderr, "soak: the report %s could not be written\n", qPrintable(m_options.reportPath));
}
