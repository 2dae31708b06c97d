/*
 * Runs one device job from start() to its end. start() makes a scan engine, connects it and calls
 * the method for the job type. Discovery and read jobs then wait for signals: handlers turn
 * replies into DataSupply and Light objects or pass them on, and endJob closes the job once. The
 * write methods run to completion inside start(), and a firmware update ends with its method's own
 * report. Request numbers noted at sending decide which discovery replies belong to the task. Read
 * replies and failures are handled in the emitting thread, so the failure counts have a mutex, as
 * the engine pointer does for pause and resume.
 */
#include "DeviceControlTask.h"

#include "DataSupply.h"
#include "DeviceControlBackend.h"
#include "Light.h"
#include "TaskScanEngine.h"
#include "USBDeviceKind.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

namespace {
const QString STATUS_DISCOVERING = QStringLiteral("Discovering Ethernet Devices");
const QString STATUS_DISCOVERED_LIGHTS = QStringLiteral("Discovered Lights");
const QString STATUS_READ = QStringLiteral("Read");
const QString STATUS_ENDED = QStringLiteral("Ended");
const QString STATUS_ENDED_ERROR = QStringLiteral("Ended ERROR");
const QString STATUS_USB_SCAN_ENDED = QStringLiteral("USB Scan Ended");
const QString STATUS_CANCELLED = QStringLiteral("Cancelled");
// Compared with the dictionary's answer in handleUSBDiscoverReply, so it must stay equal to the
// name the dictionary gives a serial it does not know.
const QString UNKNOWN_DEVICE = QStringLiteral("Unknown Device");
const QString USB_ADAPTER_NAME = QStringLiteral("USB Devices");
const QString LIMITED_BROADCAST_TARGET = QStringLiteral("255.255.255.255");
// write() compares the whole result of multiWrite with this text; a different spelling here would
// make every network write count as failed.
const QString WRITE_COMPLETED = QStringLiteral("Completed");

// Without a port count from the USB layer, a fixture discovery is over when
// no port has reported for this long.
constexpr int USB_FIXTURE_SETTLE_MS = 3000;

// A device of no known kind is taken to have two ports, as the show
// controller does.
quint8 usbPortCount(const QString &family)
{
    const USBDeviceKind *kind = USBDeviceKind::byName(family);
    return kind ? kind->portCount : 2;
}

// Puts a space after each address, so two give "a b " and an empty list gives an empty text
// between the brackets of the log line.
QString addressText(const QStringList &addresses)
{
    QString text;
    for (const QString &address : addresses)
        text += address + QLatin1Char(' ');
    return text;
}

// A queued connection can carry an argument only if its type is known to Qt's meta-type system,
// and these types travel in signals between threads. The names are written without extra spaces,
// as Qt normalises signatures. Each task calls this again, which registers nothing twice.
void registerTypes()
{
    qRegisterMetaType<DeviceControlTask::DeviceControlType>("DeviceControlTask::DeviceControlType");
    qRegisterMetaType<DeviceControlTask::DeviceType>("DeviceControlTask::DeviceType");
    qRegisterMetaType<QMap<quint8, quint8>>("QMap<quint8,quint8>");
    qRegisterMetaType<QList<Light *>>("QList<Light*>");
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
    qRegisterMetaType<VexaFirmwareUpdateInterface::FirmwareUpdateState>(
        "VexaFirmwareUpdateInterface::FirmwareUpdateState");
}
} // namespace

const QString DeviceControlTask::USB_DEVICE_KEY = QStringLiteral("USB_Device");
int DeviceControlTask::counter = 0;

// The full constructor takes no parent, so it is set after the delegation. The result is a
// DISCOVER job for ALL with no devices, parameters or properties.
DeviceControlTask::DeviceControlTask(QObject *parent)
    : DeviceControlTask({}, QString(), ALL, DISCOVER, {}, 0, {})
{
    setParent(parent);
}

DeviceControlTask::DeviceControlTask(const QHash<QString, QList<QString>> &devices, const QString &deviceInfo,
                                     DeviceType deviceType, DeviceControlType controlType,
                                     const QList<QString> &parameters, int propertyListId,
                                     const QHash<QString, QString> &properties)
    : m_devices(devices)
    , m_deviceInfo(deviceInfo)
    , m_deviceType(deviceType)
    , m_controlType(controlType)
    , m_parameters(parameters)
    , m_propertyListId(propertyListId)
    , m_properties(properties)
{
    registerTypes();
    // The counter starts at 0 and is raised before use, so the first task gets 1. The engine gets
    // this number as text and returns it when its scan is complete.
    m_taskId = ++counter;
    // Read once: a backend installed later does not reach this task, and the one held here must
    // outlive it. The interface data is also fixed now, so each network supply found carries the
    // interface that was selected when the task was made.
    m_backend = DeviceControlBackend::instance();
    m_nicIp = m_backend->selectedNicIp();
    const QMap<QString, QString> info = m_backend->interfaceInfo(m_nicIp);
    m_nicName = info.value(QStringLiteral("name"));
    m_nicSubnet = info.value(QStringLiteral("sub_mask"));

    connect(m_backend, &DeviceControlBackend::signalDiscoverReply, this,
            &DeviceControlTask::handleDiscoverReplyFromSender);
    connect(m_backend, &DeviceControlBackend::signalDiscoverPortsReply, this,
            &DeviceControlTask::handleDiscoverPortsReply);
    connect(m_backend, &DeviceControlBackend::signalDiscoverLightsReply, this,
            &DeviceControlTask::handleDiscoverLightsReply);
    connect(m_backend, &DeviceControlBackend::signalDiscoverLightsReplyRefused, this,
            &DeviceControlTask::handleDiscoverLightsReplyRefused);
    // Direct, so both handlers run in the thread that decodes the replies and must keep to what is
    // allowed there. A failure is thus counted before the emit returns; a queued one could arrive
    // after endJob had already made its report.
    connect(m_backend, &DeviceControlBackend::signalReadReply, this, &DeviceControlTask::handleReadReply,
            Qt::DirectConnection);
    connect(m_backend, &DeviceControlBackend::signalReadFailed, this, &DeviceControlTask::handleReadFailed,
            Qt::DirectConnection);
}

DeviceControlTask::~DeviceControlTask()
{
    // The pointer is cleared under the lock so that a pause or resume from another thread finds
    // null, not a dying engine. The delete comes after the lock is released, so no engine teardown
    // runs while the mutex is held. Calls still queued for the engine are dropped by Qt along with
    // it.
    TaskScanEngine *engine = nullptr;
    {
        QMutexLocker lock(&m_engineMutex);
        engine = m_scanEngine;
        m_scanEngine = nullptr;
    }
    delete engine;
    delete m_firmwareUpdater;
}

int DeviceControlTask::getDeviceControlTaskID() const
{
    return m_taskId;
}

DeviceControlTask::DeviceControlType DeviceControlTask::getDeviceControlOption() const
{
    return m_controlType;
}

DeviceControlTask::DeviceType DeviceControlTask::getDeviceType() const
{
    return m_deviceType;
}

QHash<QString, QList<QString>> DeviceControlTask::getDeviceList() const
{
    return m_devices;
}

QString DeviceControlTask::getDeviceControlTypeString(const DeviceControlType &type)
{
    // valueToKey gives null for a number that is not in the enum, which becomes an empty string
    // here.
    return QString::fromLatin1(QMetaEnum::fromType<DeviceControlType>().valueToKey(type));
}

QString DeviceControlTask::getDeviceTypeString(const DeviceType &type)
{
    return QString::fromLatin1(QMetaEnum::fromType<DeviceType>().valueToKey(type));
}

namespace {
// Reads an enum from its number or its key name. A number counts only if the enum has that value,
// and "READ" is looked up as a key, case included. Anything else gives the value 0, so a caller
// cannot tell an unknown text from a real 0.
template <typename Enum>
Enum enumFromText(const QString &text)
{
    const QMetaEnum meta = QMetaEnum::fromType<Enum>();
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        return meta.valueToKey(number) ? static_cast<Enum>(number) : static_cast<Enum>(0);
    const int value = meta.keyToValue(text.toLatin1().constData(), &ok);
    return ok ? static_cast<Enum>(value) : static_cast<Enum>(0);
}
} // namespace

DeviceControlTask::DeviceControlType DeviceControlTask::getDeviceControlType(const QString &text)
{
    return enumFromText<DeviceControlType>(text);
}

DeviceControlTask::DeviceType DeviceControlTask::getDeviceType(const QString &text)
{
    return enumFromText<DeviceType>(text);
}

// Also decides what cancelTask may abort: the write jobs ignore pause, resume and cancel alike,
// while a firmware update has its own way to cancel.
bool DeviceControlTask::isPausable(DeviceControlType type)
{
    return type == DISCOVER || type == DISCOVER_AND_READ || type == READ;
}

// ------------------------------------------------------------------ texts

QString DeviceControlTask::fill(const QString &text) const
{
    // Each arg call fills the lowest markers left, so the text must hold %1 to %3, and callers
    // number their own from %4. For task 7, a READ of HXU, "%1, %2, %3 Seq: %4" becomes "7, READ,
    // HXU Seq: %4", ready for the caller's arg.
    return text.arg(m_taskId).arg(getDeviceControlTypeString(m_controlType), getDeviceTypeString(m_deviceType));
}

void DeviceControlTask::log(const QString &text)
{
    qInfo().noquote() << text;
    emit signalLog(m_taskId, text);
}

void DeviceControlTask::logEnd(bool success)
{
    log(fill(success ? QStringLiteral("[APP-TASK] %1, %2, %3 Ended")
                     : QStringLiteral("[ERROR][APP-TASK] %1, %2, %3 Ended")));
}

void DeviceControlTask::sendStatus(const QString &status)
{
    emit signalTaskStatus(m_taskId, status);
}

// Must be called before the object is emitted, from the thread it lives in, because moveToThread
// can only push an object away. The object must have no parent, or Qt refuses the move. Without an
// application object it stays where it is.
void DeviceControlTask::handOver(QObject *object) const
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (object->thread() != app->thread())
            object->moveToThread(app->thread());
    }
}

// Asked before new objects are sent out: they have no parent, so with no slot connected nobody
// would ever delete them.
bool DeviceControlTask::signalHasReceivers(const QMetaMethod &signal) const
{
    return isSignalConnected(signal);
}

// ------------------------------------------------------------------ start

void DeviceControlTask::start()
{
    // The engine belongs to the thread that creates it, so start() has to run in the task's own
    // thread. It is meant to be called once per task, since m_scanEngine holds a single engine and
    // the destructor deletes only that one.
    TaskScanEngine *engine = m_backend->createScanEngine(m_backend->limitedBroadcastMode());
    engine->setScanId(QString::number(m_taskId));
    {
        QMutexLocker lock(&m_engineMutex);
        m_scanEngine = engine;
    }
    // Connected before the job is chosen below, because the engine or the USB side may report
    // while the job's call is still running.
    connectScanEngine();
    if (m_deviceType == CONTROLLER || m_deviceType == USB_FIXTURE)
        connectUsb();

    // Sent before any job method runs, so listeners hear of the task before its first result,
    // status or end.
    emit signalStart(m_taskId, m_controlType, m_deviceType);
    log(fill(QStringLiteral("[APP-TASK] %1, %2, %3 Started")));

    switch (m_controlType) {
    case DISCOVER:
        discover();
        break;
    case DISCOVER_AND_READ:
        discoverAndRead();
        break;
    case READ:
        read();
        break;
    case WRITE:
        write();
        break;
    case WRITE_DATASUPPLY_NAME:
        writeDataSupplyName();
        break;
    case WRITE_DATASUPPLY_IPADDRESS:
        writeDataSupplyIPAddress();
        break;
    case WRITE_DATASUPPLY_UNIVERSE:
        writeDataSupplyUniverse();
        break;
    case WRITE_DMX_ADDRESS:
        break;
    case FIRMWARE_UPDATE: {
        // An update takes a single entry of m_devices. A hash has no fixed order, so with several
        // addresses the one picked is arbitrary. The first parameter is the firmware file, and it
        // is empty when there are no parameters.
        const QString address = m_devices.isEmpty() ? QString() : m_devices.cbegin().key();
        const QList<QString> serials = m_devices.value(address);
        firmwareUpdate(address, serials, m_deviceInfo, m_parameters.value(0));
        break;
    }
    }
}

void DeviceControlTask::connectScanEngine()
{
    TaskScanEngine *engine = m_scanEngine;
    // Queued even within one thread, so the job ends in a later turn of the event loop and not in
    // the middle of the engine's own code.
    connect(engine, qOverload<>(&TaskScanEngine::signalScanComplete), this,
            qOverload<>(&DeviceControlTask::handleScanComplete), Qt::QueuedConnection);
    connect(engine, qOverload<QString>(&TaskScanEngine::signalScanComplete), this,
            qOverload<QString>(&DeviceControlTask::handleScanComplete), Qt::QueuedConnection);
    // Both forms of the failure signal go to one slot without arguments; Qt drops the ID, so a
    // failure is not compared with the task's number as a completion is.
    connect(engine, qOverload<>(&TaskScanEngine::signalScanFailed), this, &DeviceControlTask::handleScanFailed);
    connect(engine, qOverload<QString>(&TaskScanEngine::signalScanFailed), this, &DeviceControlTask::handleScanFailed);
    connect(engine, &TaskScanEngine::signalLog, this, &DeviceControlTask::handleLog, Qt::QueuedConnection);
    connect(engine, &TaskScanEngine::signalMetrics, this, &DeviceControlTask::handleMetrics);
    connect(engine, &TaskScanEngine::signalReadPropertiesStarted, this, &DeviceControlTask::handleReadDevicesStart);
    connect(engine, &TaskScanEngine::signalReadDeviceEnd, this, &DeviceControlTask::signalReadDeviceEnd);
    connect(engine, &TaskScanEngine::signalReadThreadNotStarted, this, &DeviceControlTask::handleReadThreadNotStarted);
    // Direct: the request is known before any reply to it is handled here.
    connect(engine, &TaskScanEngine::signalDiscoveryRequestSent, this, &DeviceControlTask::handleDiscoveryRequestSent,
            Qt::DirectConnection);
    connect(engine, &TaskScanEngine::signalLightDiscoveryRequestSent, this,
            &DeviceControlTask::handleLightDiscoveryRequestSent, Qt::DirectConnection);
}

// The USB interface reports to every task it is connected to and its reports
// carry no task number, so only USB jobs listen to it.
void DeviceControlTask::connectUsb()
{
    DeviceControlBackend *usb = m_backend;
    connect(usb, &DeviceControlBackend::usbScanComplete, this, qOverload<>(&DeviceControlTask::handleScanComplete),
            Qt::QueuedConnection);
    connect(usb, &DeviceControlBackend::usbReadPropertiesStarted, this, &DeviceControlTask::handleReadDevicesStart);
    connect(usb, &DeviceControlBackend::usbReadDeviceEnd, this, &DeviceControlTask::signalReadDeviceEnd);
    connect(usb, &DeviceControlBackend::usbMetrics, this, &DeviceControlTask::handleMetrics);
    connect(usb, &DeviceControlBackend::usbCreatedDevice, this, &DeviceControlTask::handleUSBDiscoverReply);
    connect(usb, &DeviceControlBackend::usbDiscoverEnd, this, &DeviceControlTask::handleUSBDiscoveryComplete);
    connect(usb, &DeviceControlBackend::usbPropertyRead, this, &DeviceControlTask::signalUSBReadReply);
    connect(usb, &DeviceControlBackend::usbDiscoveredFixtures, this, &DeviceControlTask::handleUSBFixturesDiscovered);
    connect(usb, &DeviceControlBackend::usbDiscoverFixturesEnd, this,
            &DeviceControlTask::handleUSBFixturesDiscoveryComplete);
    connect(usb, &DeviceControlBackend::usbReadReply, this, &DeviceControlTask::handleReadReply, Qt::DirectConnection);
}

// ------------------------------------------------------- discovery and read

void DeviceControlTask::discover()
{
    // The engine is never told the job type. Only m_parameters and m_propertyListId, passed on by
    // discoverAndRead, can make a plain discovery differ from one with reads.
    discoverAndRead();
}

void DeviceControlTask::discoverAndRead()
{
    switch (m_deviceType) {
    case ALL:
        m_scanEngine->scan(m_parameters, m_propertyListId);
        break;
    case CONTROLLER:
        // This job ends with usbScanComplete; usbDiscoverEnd only changes the status.
        m_backend->usbDiscoverDevices();
        break;
    case HXU:
        m_scanEngine->scanEthernetDevices(m_parameters, m_propertyListId);
        break;
    case FIXTURE:
        // Here the keys of m_devices are the supplies to ask for their lights; the serial lists
        // under them are not used.
        m_scanEngine->scanLights(m_devices.keys(), m_parameters, m_propertyListId);
        break;
    case USB_FIXTURE:
        // The count is taken before the discovery starts, as reports may arrive while
        // usbDiscoverLights is running. Two devices with two ports each give 4, and the job ends
        // with the fourth port report. A count of -1 leaves only silence as a sign of the end,
        // hence the timer.
        m_usbReportsExpected = m_backend->usbFixturePortReportCount();
        m_usbReportsSeen = 0;
        if (m_usbReportsExpected < 0) {
            m_usbSettleTimer = new QTimer(this);
            m_usbSettleTimer->setSingleShot(true);
            m_usbSettleTimer->setInterval(TimeScale::scaled(USB_FIXTURE_SETTLE_MS));
            connect(m_usbSettleTimer, &QTimer::timeout, this, [this] { endJob(true); });
        }
        m_backend->usbDiscoverLights();
        // Covers a discovery in which no port reports at all: without this start the timer would
        // never run and the job would never end. If a report came during the call, the timer is
        // already active and keeps its time.
        if (m_usbSettleTimer && !m_usbSettleTimer->isActive() && !m_jobEnded)
            m_usbSettleTimer->start();
        // With no ports there will be no report to end the job, so it ends itself. The call is
        // queued so that the discovering status below goes out before the end.
        if (m_usbReportsExpected == 0)
            QMetaObject::invokeMethod(
                this, [this] { endJob(true); }, Qt::QueuedConnection);
        break;
    }
    sendStatus(STATUS_DISCOVERING);
}

void DeviceControlTask::read()
{
    switch (m_deviceType) {
    case ALL:
    case HXU:
    case FIXTURE: {
        // Builds one pair of address and serial per device, with the colons taken out, so
        // "00:1A:2B:3C" is read as "001A2B3C". An address with no serials adds nothing.
        QList<TaskScanEngine::Device> pairs;
        for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
            for (const QString &serial : it.value())
                pairs.append({it.key(), QString(serial).remove(QLatin1Char(':'))});
        }
        m_scanEngine->readDevices(pairs, m_parameters, m_propertyListId);
        break;
    }
    case USB_FIXTURE: {
        QList<DeviceControlBackend::SerialPair> pairs;
        for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
            // The key is read as a decimal device number and the fixtures as hexadecimal serials:
            // key "4096" with "00:00:10:01" gives the pair 4096 and 4097. A key that is no number
            // becomes device 0 and its fixtures are still read; a fixture text that does not parse
            // is left out.
            bool keyOk = false;
            const quint64 device = it.key().toULongLong(&keyOk, 10);
            for (const QString &serial : it.value()) {
                bool ok = false;
                const quint64 fixture = QString(serial).remove(QLatin1Char(':')).toULongLong(&ok, 16);
                if (ok)
                    pairs.append({keyOk ? device : 0, fixture});
            }
        }
        m_backend->usbReadFromFixtures(pairs);
        break;
    }
    case CONTROLLER: {
        QList<quint64> numbers;
        // Only serials listed under USB_DEVICE_KEY are read, as hexadecimal with or without
        // colons. Texts that do not parse are skipped, so the list can end up shorter than the one
        // given, or empty.
        for (const QString &text : m_devices.value(USB_DEVICE_KEY)) {
            bool ok = false;
            const quint64 number = QString(text).remove(QLatin1Char(':')).toULongLong(&ok, 16);
            if (ok)
                numbers.append(number);
        }
        m_backend->usbReadFromDevices(numbers);
        break;
    }
    }
}

void DeviceControlTask::handleDiscoveryRequestSent(quint32 sequenceNumber)
{
    // Numbers are added and not taken out again here, so a late or repeated answer to any of this
    // task's requests still passes the check in handleDiscoverReplyFromSender.
    m_discoveryRequests.insert(sequenceNumber);
}

void DeviceControlTask::handleLightDiscoveryRequestSent(quint32 sequenceNumber, QString ipAddress)
{
    // The address is kept with the number because a light reply must match both, and because a
    // refused reply can be matched by address alone.
    m_lightDiscoveryRequests.insert(sequenceNumber, ipAddress);
}

void DeviceControlTask::handleDiscoverReplyFromSender(quint32 seqNum, QString senderIp, QString ipAddress,
                                                      QString serialNumber, QString macAddress, QString vexaVersion,
                                                      QString universe, QString versionString, QString idString)
{
    // Every task hears every discovery reply; only answers to its own requests
    // from the device they describe become supplies (and targets of writes).
    if (!m_discoveryRequests.contains(seqNum)) {
        // Noted only by tasks that discover: other tasks hear these all the time.
        if (!m_discoveryRequests.isEmpty())
            log(fill(QStringLiteral("[INTERNAL][APP-TASK] %1, %2, %3 Discovery reply dropped, not a reply to this "
                                    "task. Seq: %4 From: %5 IP Address: %6 SN: %7"))
                    .arg(seqNum)
                    .arg(senderIp, ipAddress, serialNumber));
        return;
    }
    // The address named in the reply must be the one the datagram came from. An IPv4 address and
    // its IPv6-mapped form count as equal. The null test is needed because two unreadable
    // addresses would compare as equal.
    const QHostAddress sender(senderIp);
    const QHostAddress named(ipAddress);
    if (sender.isNull() || !sender.isEqual(named, QHostAddress::ConvertV4MappedToIPv4)) {
        log(fill(QStringLiteral("[ERROR][APP-TASK] %1, %2, %3 Discovery reply dropped. Seq: %4 From: %5 "
                                "IP Address: %6 SN: %7"))
                .arg(seqNum)
                .arg(senderIp, ipAddress, serialNumber));
        return;
    }
    handleDiscoverReply(seqNum, ipAddress, serialNumber, macAddress, vexaVersion, universe, versionString, idString);
}

void DeviceControlTask::handleDiscoverReply(quint32 seqNum, QString ipAddress, QString serialNumber, QString macAddress,
                                            QString vexaVersion, QString universe, QString versionString,
                                            QString idString)
{
    Q_UNUSED(seqNum)
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    // Made without a parent so that it can change threads; whoever receives signalDiscoveredHXU
    // takes it over.
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    supply->setName(idString);
    supply->setDeviceFamily(DeviceDictionary::getInstance()->getDeviceName(serial));
    supply->setUID(serial);
    supply->setSerialNumber(serial);
    bool ok = false;
    // A universe that is not a decimal number, an empty text included, is stored as 0.
    const uint universeNumber = universe.toUInt(&ok, 10);
    supply->setUniverseNumber(ok ? universeNumber : 0);
    supply->setIPAddress(QHostAddress(ipAddress));
    // A discovery reply gives the supply one port, number 1 at index 0; the port types come in a
    // separate reply, passed on by handleDiscoverPortsReply.
    supply->setPortCount(1);
    supply->setPortNumber(0, 1);
    supply->setMacAddress(macAddress);
    const uint version = vexaVersion.toUInt(&ok, 10);
    // A version too large for 16 bits becomes 0 instead of being cut down: 65537 would otherwise
    // turn into a believable 1.
    supply->setVersion(ok && version <= 0xFFFF ? quint16(version) : quint16(0));
    supply->setVersionString(versionString);
    supply->setNetworkAdapter(m_nicIp);
    supply->setNetworkAdapterName(m_nicName);
    supply->setNetworkAdapterSubnet(m_nicSubnet);
    // Tested before handOver, while the supply still lives in this thread and can be deleted
    // directly.
    if (!signalHasReceivers(QMetaMethod::fromSignal(&DeviceControlTask::signalDiscoveredHXU))) {
        delete supply; // a waiting task: nobody would take it
        return;
    }
    handOver(supply);
    emit signalDiscoveredHXU(supply);
}

// Each ports reply heard is passed on, whichever task asked for it, so the address is what a
// receiver has to match it with a supply.
void DeviceControlTask::handleDiscoverPortsReply(quint32 seqNum, QString ip, QMap<quint8, quint8> portTypes)
{
    Q_UNUSED(seqNum)
    emit signalDiscoveredHXUPorts(ip, portTypes);
}

void DeviceControlTask::handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                                  QString serialNumber, QString deviceName, quint32 locationIndex)
{
    // Only answers to this task's own light discoveries, from the address
    // asked: the scan engine reads the lights of those alone, so a light
    // taken from any other reply would keep a made-up address.
    const auto request = m_lightDiscoveryRequests.constFind(sequenceNumber);
    // The end test has to come first, as the iterator may not be read at the end.
    if (request == m_lightDiscoveryRequests.constEnd()
        || !QHostAddress(*request).isEqual(QHostAddress(ipAddress), QHostAddress::ConvertV4MappedToIPv4)) {
        if (!m_lightDiscoveryRequests.isEmpty())
            log(fill(QStringLiteral("[INTERNAL][APP-TASK] %1, %2, %3 Light discovery reply dropped, not a reply to "
                                    "this task. Seq: %4 From: %5 SN: %6"))
                    .arg(sequenceNumber)
                    .arg(ipAddress, serialNumber));
        return;
    }
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    const bool numbered = serialNumber == QLatin1String("00000000");
    // With no receiver the loop below makes no lights, but the answer is still noted and the
    // status and an empty list still go out.
    const bool keep = signalHasReceivers(QMetaMethod::fromSignal(&DeviceControlTask::signalDiscoveredFixtures));
    QList<Light *> fixtures;
    for (quint32 i = 0; keep && i < count; ++i) {
        auto *light = new Light(nullptr);
        // Lights reported under an all-zero serial get made-up IDs from their port and position:
        // port 1 gives 513, 514, 515 and so on, and port 2 starts at 769. The ranges stay apart
        // for up to 256 lights a port. Any other serial is used as it is, for each light of the
        // reply.
        const quint64 id = numbered ? 256ull * port + 257 + i : serial;
        light->setUID(id);
        light->setSerialNumber(id);
        light->setPortNumber(port);
        light->setName(deviceName);
        light->setLedChemistry(0);
        // Lights of one reply are placed three channels apart: the first three get 0, 3 and 6.
        light->setChannel(int(3 * i));
        light->setLocationIndex(int(locationIndex));
        handOver(light);
        fixtures.append(light);
    }
    // Stored in the text form QHostAddress produces, like the keys of m_refusedLightReplies, so
    // that reportRefusedLightReplies can look up one in the other. A reply with a count of 0 is
    // noted too, since the supply did answer.
    m_lightsAnswered.insert(QHostAddress(ipAddress).toString());
    sendStatus(STATUS_DISCOVERED_LIGHTS);
    emit signalDiscoveredFixtures(ipAddress, fixtures);
}

void DeviceControlTask::handleDiscoverLightsReplyRefused(quint32 sequenceNumber, QString senderIp)
{
    Q_UNUSED(sequenceNumber)
    // Counted for the supplies this task asked for their fixtures only.
    const QHostAddress sender(senderIp);
    // The number in a refused reply is wrong, so only the sender's address can tie it to a
    // request. The return after the first match keeps one reply from being counted several times
    // when a supply was asked more than once.
    for (const QString &asked : qAsConst(m_lightDiscoveryRequests)) {
        if (QHostAddress(asked).isEqual(sender, QHostAddress::ConvertV4MappedToIPv4)) {
            ++m_refusedLightReplies[QHostAddress(asked).toString()];
            return;
        }
    }
}

// A supply whose fixture replies were all refused shows no fixtures: the
// task says how many and why, and ends as failed.
bool DeviceControlTask::reportRefusedLightReplies()
{
    bool reported = false;
    for (auto it = m_refusedLightReplies.cbegin(); it != m_refusedLightReplies.cend(); ++it) {
        // One accepted reply is enough: refused ones from the same supply are then neither
        // reported nor a reason to fail the job.
        if (m_lightsAnswered.contains(it.key()))
            continue;
        const QString text = QStringLiteral("Fixture replies refused: %1 from %2, none under the number of its "
                                            "fixture discovery; no fixtures taken from it")
                                 .arg(it.value())
                                 .arg(it.key());
        // The text is added after fill has run, so a percent sign in it cannot be mistaken for a
        // marker.
        log(fill(QStringLiteral("[ERROR][APP-TASK] %1, %2, %3 ")) + text);
        sendStatus(text);
        reported = true;
    }
    return reported;
}

// Runs in the thread that emitted the reply, and signalReadReply goes out from there too. Replies
// are not sorted by task here: each one heard is passed on with its address and serial. When the
// property has no name, its address takes the name's place.
void DeviceControlTask::handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                        QString propertyName, QString propertyAddress, QString propertyValue)
{
    Q_UNUSED(sequenceNumber)
    if (propertyName.isEmpty())
        propertyName = propertyAddress;
    emit signalReadReply(ipAddress, serialNumber, propertyName, propertyValue);
}

void DeviceControlTask::handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                         QString propertyName, QString propertyAddress, QString propertyValue)
{
    log(QStringLiteral("[ERROR] Property Read Failed. Seq: %1 IP Address: %2 SN: %3 Property Info: %4 %5 %6")
            .arg(sequenceNumber)
            .arg(ipAddress, serialNumber, propertyName, propertyAddress, propertyValue));
    // Every task hears every failure: a read job counts those of its own
    // devices, and its end says so.
    if (m_controlType != READ)
        return;
    // Serials are compared without colons and without regard to case, so "00:1a:2B:3C" matches
    // "001A2B3C". The IP address must equal the key of m_devices as text.
    const QString serial = QString(serialNumber).remove(QLatin1Char(':'));
    bool ours = false;
    for (const QString &asked : m_devices.value(ipAddress))
        ours = ours || QString(asked).remove(QLatin1Char(':')).compare(serial, Qt::CaseInsensitive) == 0;
    if (!ours)
        return;
    // Locked because this runs in the decoding thread while endJob may be reading the counts in
    // the task's thread.
    QMutexLocker lock(&m_failedReadsMutex);
    ++m_failedReads[qMakePair(ipAddress, serialNumber)];
}

void DeviceControlTask::handleReadThreadNotStarted(QString ipAddress)
{
    // Each address is kept once, so several reports for it give one line at the end of the job.
    if (!m_unstartedReads.contains(ipAddress))
        m_unstartedReads.append(ipAddress);
}

// Logs and shows what could not be read, and returns true if there was anything, which makes
// endJob turn a success into a failure.
bool DeviceControlTask::reportFailedReads()
{
    for (const QString &address : std::as_const(m_unstartedReads)) {
        const QString text =
            QStringLiteral("Property read failed: devices at %1 not read, their read thread could not be started")
                .arg(address);
        log(fill(QStringLiteral("[ERROR][APP-TASK] %1, %2, %3 ")) + text);
        sendStatus(text);
    }
    // Copied under the lock and reported from the copy, so that no signal is emitted with the
    // mutex held. A slot run by such a signal may take its time or lead back to handleReadFailed,
    // which needs the same mutex.
    QMap<QPair<QString, QString>, int> failed;
    {
        QMutexLocker lock(&m_failedReadsMutex);
        failed = m_failedReads;
    }
    for (auto it = failed.cbegin(); it != failed.cend(); ++it) {
        const QString text = QStringLiteral("Property read failed: %1 of device %2 at %3 not answered")
                                 .arg(it.value())
                                 .arg(it.key().second, it.key().first);
        log(fill(QStringLiteral("[ERROR][APP-TASK] %1, %2, %3 ")) + text);
        sendStatus(text);
    }
    return !failed.isEmpty() || !m_unstartedReads.isEmpty();
}

void DeviceControlTask::endJob(bool success)
{
    // An update ends with its method's report only: a scan or USB end that
    // reaches its task would drop it mid-run, its place among the concurrent
    // updates never freed.
    if (m_jobEnded || m_controlType == FIRMWARE_UPDATE)
        return;
    // Set before anything is reported, so a slot that leads back here finds the job closed.
    // Several ends can be on their way at once, such as a queued end and a cancel, and only the
    // first one counts.
    m_jobEnded = true;
    if (m_usbSettleTimer)
        m_usbSettleTimer->stop();
    // Two separate tests, so that both reports are made even if the first already failed the job.
    if (reportRefusedLightReplies())
        success = false;
    // After a cancel, unanswered reads are to be expected and are not reported.
    if (!m_cancelled && reportFailedReads())
        success = false;
    if (m_cancelled) {
        // The engine's abort answers as a failure; the user asked for it.
        logEnd(true);
        sendStatus(STATUS_CANCELLED);
    } else {
        logEnd(success);
        sendStatus(success ? STATUS_ENDED : STATUS_ENDED_ERROR);
    }
    // Sent last, after the log line and the final status, because listeners may let go of the task
    // on this signal; nothing here uses the task after it.
    emit signalEnd(m_taskId);
}

// Serves the engine's completion without an ID as well as usbScanComplete, which is how the jobs
// on USB devices end. The success passed on can still become a failure in endJob.
void DeviceControlTask::handleScanComplete()
{
    // A USB fixture discovery ends when every port has reported, not at the
    // first port without fixtures.
    if (m_deviceType == USB_FIXTURE && (m_controlType == DISCOVER || m_controlType == DISCOVER_AND_READ))
        return;
    endJob(true);
}

void DeviceControlTask::handleScanComplete(QString id)
{
    bool ok = false;
    // toInt gives 0 for a text that is no number, and the test of ok rules that out whatever the
    // task's own number is.
    if (id.toInt(&ok, 10) != m_taskId || !ok)
        return;
    // Sends through an interface that went down fail without a word to the
    // engine, which then ends as if nothing had answered.
    if (!m_nicIp.isEmpty() && !m_backend->interfaceUsable(m_nicIp)) {
        log(fill(QStringLiteral("[ERROR][APP-TASK] %1, %2, %3 Network interface %4 (%5) is not up: "
                                "its requests could not be sent"))
                .arg(m_nicName, m_nicIp));
        // Without this the user would see an empty result and no hint that nothing had been sent.
        // The interface is tested only now, at the end, so one that went down and came back in the
        // meantime passes.
        m_backend->reportSendFailure();
        endJob(false);
        return;
    }
    endJob(true);
}

void DeviceControlTask::handleScanFailed()
{
    endJob(false);
}

void DeviceControlTask::handleLog(QString status)
{
    // Engine texts are only passed on with the task's number; they are not written to the
    // application log as those given to log() are.
    emit signalLog(m_taskId, status);
}

void DeviceControlTask::handleMetrics(int totalDevices, int remainingDevices, int totalProperties,
                                      int remainingProperties)
{
    emit signalMetrics(m_taskId, totalDevices, remainingDevices, totalProperties, remainingProperties);
}

void DeviceControlTask::handleReadDevicesStart()
{
    emit signalReadDevicesStart(m_taskId);
    sendStatus(STATUS_READ);
}

void DeviceControlTask::handleUSBDiscoverReply(QString name, quint64 sn)
{
    auto *supply = new DataSupply(DATASUPPLY_USB, nullptr);
    supply->setName(name);
    QString family = DeviceDictionary::getInstance()->getDeviceName(sn);
    // For a serial the dictionary does not know, the name the device reports serves as its family.
    // It then also decides the port count, and a name without a known kind gets 2.
    if (family == UNKNOWN_DEVICE)
        family = name;
    supply->setDeviceFamily(family);
    supply->setUID(sn);
    supply->setSerialNumber(sn);
    supply->setPortCount(usbPortCount(family));
    supply->setVersion(0);
    supply->setProperty(QStringLiteral("Port"), QStringLiteral("1"));
    supply->setNetworkAdapterName(USB_ADAPTER_NAME);
    handOver(supply);
    emit signalDiscoveredHXU(supply);
}

// Changes the status only: the job stays open until usbScanComplete arrives.
void DeviceControlTask::handleUSBDiscoveryComplete()
{
    sendStatus(STATUS_USB_SCAN_ENDED);
}

void DeviceControlTask::handleUSBFixturesDiscovered(quint64 uid, quint8 port, QList<quint64> snList)
{
    // USB fixtures come with serials of their own, so unlike in handleDiscoverLightsReply no IDs
    // are made up. The lights have no parent and pass to the receiver of the signal, along with
    // the device and port they hang on.
    QList<Light *> fixtures;
    for (const quint64 serial : std::as_const(snList)) {
        auto *light = new Light(nullptr);
        light->setPortNumber(port);
        light->setUID(serial);
        light->setSerialNumber(serial);
        light->setLedChemistry(0);
        handOver(light);
        fixtures.append(light);
    }
    sendStatus(STATUS_DISCOVERED_LIGHTS);
    emit signalDiscoveredUSBFixtures(uid, port, fixtures);
}

void DeviceControlTask::handleUSBFixturesDiscoveryComplete()
{
    sendStatus(STATUS_USB_SCAN_ENDED);
    // This report comes once per port, not once per discovery. Jobs on USB devices hear it as well
    // but do not count it.
    if (m_deviceType == USB_FIXTURE && (m_controlType == DISCOVER || m_controlType == DISCOVER_AND_READ))
        usbFixtureReportArrived();
}

void DeviceControlTask::usbFixtureReportArrived()
{
    ++m_usbReportsSeen;
    if (m_usbSettleTimer) {
        // Each report starts the wait afresh, so the job ends once no port has reported for the
        // whole interval, not that long after the first report.
        m_usbSettleTimer->start();
        return;
    }
    // The port's fixture list follows its end report; end after it.
    if (m_usbReportsExpected >= 0 && m_usbReportsSeen >= m_usbReportsExpected)
        QMetaObject::invokeMethod(
            this, [this] { endJob(true); }, Qt::QueuedConnection);
}

// ------------------------------------------------- pause, resume, cancel

void DeviceControlTask::engineCall(void (TaskScanEngine::*call)(const QStringList &), const QStringList &addresses)
{
    TaskScanEngine *engine = m_scanEngine;
    QMetaObject::invokeMethod(
        engine, [engine, call, addresses] { (engine->*call)(addresses); }, Qt::QueuedConnection);
}

void DeviceControlTask::pause(QStringList ipAddressList)
{
    if (!isPausable(m_controlType))
        return;
    {
        QMutexLocker lock(&m_engineMutex);
        if (!m_scanEngine)
            return;
        // The lock covers the null check and the posting together, so the destructor cannot delete
        // the engine between them. It is released before the log line and the signal, so that no
        // slot runs under it.
        engineCall(&TaskScanEngine::pause, ipAddressList);
    }
    log(fill(QStringLiteral("[INTERNAL][APP-TASK] %1, %2, %3 Paused for IP Addresses [ %4 ]"))
            .arg(addressText(ipAddressList)));
    // Confirms that the pause has been passed to the engine, not that its threads have already
    // stopped: the call is only queued at this point.
    emit signalPauseConfirmation(m_taskId);
}

// The counterpart of pause with the same locking, but without a confirmation signal.
void DeviceControlTask::resume(QStringList ipAddressList)
{
    if (!isPausable(m_controlType))
        return;
    {
        QMutexLocker lock(&m_engineMutex);
        if (!m_scanEngine)
            return;
        engineCall(&TaskScanEngine::resume, ipAddressList);
    }
    log(fill(QStringLiteral("[INTERNAL][APP-TASK] %1, %2, %3 Resumed for IP Addresses [ %4 ]"))
            .arg(addressText(ipAddressList)));
}

// Compares the number so that one signal can be connected to many tasks and pause just one. The
// engine gets an empty address list, as no single supply is meant.
void DeviceControlTask::pauseTask(int taskID)
{
    if (!isPausable(m_controlType) || taskID != m_taskId)
        return;
    {
        QMutexLocker lock(&m_engineMutex);
        if (!m_scanEngine)
            return;
        engineCall(&TaskScanEngine::pause, {});
    }
    log(fill(QStringLiteral("[APP-TASK] %1, %2, %3 Paused")));
    emit signalPauseConfirmation(m_taskId);
}

void DeviceControlTask::resumeTask(int taskID)
{
    if (!isPausable(m_controlType) || taskID != m_taskId)
        return;
    {
        QMutexLocker lock(&m_engineMutex);
        if (!m_scanEngine)
            return;
        engineCall(&TaskScanEngine::resume, {});
    }
    log(fill(QStringLiteral("[APP-TASK] %1, %2, %3 Resumed")));
}

// Ends a job in one of three ways: a firmware update is asked to abort, a USB job is closed on the
// spot, and a network job has its engine aborted and ends when the engine reports back. The engine
// is called directly here, not through its queue, so this belongs in the task's own thread.
void DeviceControlTask::cancelTask(int taskID)
{
    if (taskID != m_taskId)
        return;
    if (m_controlType == FIRMWARE_UPDATE) {
        // The method ends its run and reports the cancel itself.
        if (m_firmwareUpdater && !m_jobEnded && !m_abortAsked) {
            log(fill(QStringLiteral("[APP-TASK] %1, %2, %3 Cancelled")));
            handleCancelFirmwareUpdate();
        }
        return;
    }
    if (!isPausable(m_controlType) || !m_scanEngine)
        return;
    log(fill(QStringLiteral("[APP-TASK] %1, %2, %3 Cancelled")));
    // Set before the abort, because the engine answers it as a failure, possibly within the call;
    // endJob would then report an error instead of a cancelled job.
    m_cancelled = true;
    if (m_deviceType == CONTROLLER || m_deviceType == USB_FIXTURE)
        endJob(false); // the USB layer has no abort: the job ends here
    else
        m_scanEngine->abort();
}

// -------------------------------------------------------------- write jobs

void DeviceControlTask::write()
{
    if (m_deviceType == USB_FIXTURE) {
        updateUSBProperties(true);
    } else if (m_deviceType == CONTROLLER) {
        updateUSBProperties(false);
    } else {
        const QHash<QString, QList<QString>> devices = m_devices;
        const QHash<QString, QString> properties = m_properties;
        QList<VexaWriteInterface::NotSent> notSent;
        const QString result = m_backend->multiWrite(devices, properties, &notSent);
        // Only the exact result counts: a failure text may quote a value
        // that holds the word.
        if (result == WRITE_COMPLETED && notSent.isEmpty()) {
            // Every write has been sent at this point, so each serial is reported as done.
            logEnd(true);
            for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
                for (const QString &serial : it.value())
                    emit signalWriteDeviceEnd(serial);
            }
        } else {
            logEnd(false);
            // What was not sent is said as such; a device that was sent
            // something is unconfirmed until it reads back.
            QHash<QPair<QString, QString>, int> unsent;
            for (const VexaWriteInterface::NotSent &write : qAsConst(notSent)) {
                // Counts the unsent writes per device, which the next loop compares with the
                // number of properties. With 3 properties, a device with 3 unsent writes received
                // nothing and is not called unconfirmed; one with 2 unsent may have taken the
                // third, so it is.
                ++unsent[qMakePair(write.address, write.serial)];
                emit signalWriteNotSent(write.address, write.serial, write.property, write.value, write.reason);
            }
            for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
                for (const QString &serial : it.value()) {
                    if (unsent.value(qMakePair(it.key(), serial)) < properties.size())
                        emit signalWriteDeviceUnconfirmed(it.key(), serial);
                }
            }
        }
    }
    emit signalEnd(m_taskId);
    sendStatus(STATUS_ENDED);
}

void DeviceControlTask::writeDataSupplyName()
{
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it) {
        // Each entry maps a supply's address to its new name. A return of 0 counts as not sent,
        // and the change is then not announced. A sent name is announced at once, without waiting
        // for the supply to confirm it.
        const bool sent = m_backend->setName(it.key(), it.value()) != 0;
        if (sent)
            emit signalDataSupplyNameChanged(it.key(), it.value());
        logEnd(sent);
        emit signalEnd(m_taskId);
        sendStatus(STATUS_ENDED);
    }
}

void DeviceControlTask::writeDataSupplyUniverse()
{
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it) {
        // Handled like the name: the universe is passed on as text without being parsed here, and
        // it is announced only if the request was sent.
        const bool sent = m_backend->setDMXUniverse(it.key(), it.value()) != 0;
        if (sent)
            emit signalDataSupplyUniverseChanged(it.key(), it.value());
        logEnd(sent);
        emit signalEnd(m_taskId);
        sendStatus(STATUS_ENDED);
    }
}

void DeviceControlTask::writeDataSupplyIPAddress()
{
    const bool limitedBroadcast = m_backend->limitedBroadcastMode();
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it) {
        // The value holds the new address and the MAC, joined by a dollar sign: "A$M" gives A and
        // M. Without the sign, value(1) gives an empty MAC instead of reading past the end of the
        // list.
        const QStringList parts = it.value().split(QLatin1Char('$'), Qt::KeepEmptyParts);
        const QString newAddress = parts.value(0);
        const QString macText = parts.value(1);
        bool sent = false;
        // A broadcast address change without a MAC would reach every device
        // that hears it.
        if (!(limitedBroadcast && macText.isEmpty())) {
            // In limited broadcast mode the request goes to everyone and the MAC tells which
            // device is meant; otherwise it goes to the old address, and an empty MAC is allowed.
            const QString target = limitedBroadcast ? LIMITED_BROADCAST_TARGET : it.key();
            sent = m_backend->setIpAddress(target, newAddress, macText) != 0;
        }
        if (sent)
            emit signalDataSupplyIPChanged(it.key(), newAddress);
        logEnd(sent);
        emit signalEnd(m_taskId);
        sendStatus(STATUS_ENDED);
    }
}

// -------------------------------------------- firmware and USB properties

void DeviceControlTask::firmwareUpdate(const QString &address, const QList<QString> &serialNumbers,
                                       const QString &deviceInfo, const QString &firmwareFile)
{
    // Without serials the type is looked up with 0, and deviceInfo is all that is left to tell the
    // devices apart.
    const quint64 serial = serialNumbers.isEmpty() ? 0 : ZQUtilities::serialNumberToInt(serialNumbers.first());
    const int type = m_backend->firmwareUpdateType(serial, deviceInfo);
    VexaFirmwareUpdateInterface *method = m_backend->createFirmwareUpdater(type);
    // The failed end below is queued, not called, so start() has returned before the end signals
    // go out.
    if (!method) {
        qWarning().noquote() << QStringLiteral("Unsupported type.");
        // No run to wait for: the end frees the task's place among the
        // concurrent updates.
        QMetaObject::invokeMethod(
            this, [this] { handleFirmwareUpdateCompleted(false); }, Qt::QueuedConnection);
        return;
    }
    m_firmwareUpdater = method;
    // Connected before updateFirmware is called, since the method may report a status or even its
    // end from within that call.
    connect(method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
            &DeviceControlTask::signalFirmwareUpdateStatus);
    connect(method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, this,
            &DeviceControlTask::handleFirmwareUpdateCompleted);
    connect(method, &VexaFirmwareUpdateInterface::signalUpdateFirmwareState, this,
            &DeviceControlTask::signalUpdateFirmwareState);
    // With no serial, or a single empty one, the update is started by address alone. Otherwise the
    // serials and deviceInfo go along, all handled by the one method object.
    if (serialNumbers.isEmpty() || (serialNumbers.size() == 1 && serialNumbers.first().isEmpty()))
        method->updateFirmware(address, true, firmwareFile);
    else
        method->updateFirmware(address, QStringList(serialNumbers), deviceInfo, firmwareFile);
}

// The only way a firmware job ends, since endJob turns such jobs away. The first report counts and
// later ones are dropped. The result goes out with signalUpdateEnd, and signalEnd is not sent.
void DeviceControlTask::handleFirmwareUpdateCompleted(bool success)
{
    if (m_jobEnded)
        return;
    m_jobEnded = true;
    logEnd(success);
    emit signalFirmwareUpdateComplete();
    emit signalUpdateEnd(m_taskId, success);
    sendStatus(success ? STATUS_ENDED : STATUS_ENDED_ERROR);
}

void DeviceControlTask::handleCancelFirmwareUpdate()
{
    if (!m_firmwareUpdater || m_abortAsked)
        return;
    // Set before the abort, as the method may answer within the call. The job is not marked as
    // ended: its place is freed only when the method's own report arrives.
    m_abortAsked = true;
    m_firmwareUpdater->abort();
}

void DeviceControlTask::updateUSBProperties(bool fixtures)
{
    bool success = false;
    if (fixtures) {
        QList<DeviceControlBackend::SerialPair> pairs;
        for (auto it = m_devices.cbegin(); it != m_devices.cend(); ++it) {
            const quint64 device = ZQUtilities::serialNumberToInt(it.key());
            for (const QString &serial : it.value())
                pairs.append({device, ZQUtilities::serialNumberToInt(serial)});
        }
        // All fixtures go out in one call, so there is one result for the whole list and none for
        // a single fixture.
        success = m_backend->usbUpdateLightListProperties(pairs, m_properties);
    } else {
        // The serial comes from the first key, so one device is written per job. An empty list
        // gives 0, which is never written and leaves the job unsuccessful.
        const quint64 serial = m_devices.isEmpty() ? 0 : ZQUtilities::serialNumberToInt(m_devices.cbegin().key());
        // A device that is not attached takes no write: that is no success.
        if (serial != 0 && m_backend->usbDeviceAttached(serial))
            success = m_backend->usbUpdateProperties(serial, m_properties);
    }
    // Only the result is logged here; write() sends the end signal and the final status for USB
    // and network jobs alike.
    logEnd(success);
}
