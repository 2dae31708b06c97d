#include "ZqCommandScan.h"

#include "ZqAlertEngine.h"
#include "ZqCommandDiscoverFixtures.h"
#include "ZqDataParser.h"

#include "access/ScanEngineV2.h"
#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyCatalogueConstants.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/ZQUtilities.h"
#include "network/TavixInterface.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSet>

// The scan engine's line per packet and device (tens of thousands in a large
// scan): shown with QT_LOGGING_RULES="vexacli.scan.debug=true".
Q_LOGGING_CATEGORY(lcScanLog, "vexacli.scan", QtInfoMsg)

namespace {

using PortsReplySignal = void (VexaReadInterface::*)(quint32, QString, IntToStringMap);
using LightsReplySignal = void (VexaReadInterface::*)(quint32, QString, quint8, quint32, QString, QString, quint32);

zq_device_property_t label(const QString &name, const QString &value)
{
    zq_device_property_t property;
    property.name = name;
    property.value = value;
    return property;
}

// A key of a gateway or of a driver's status: read-only information.
zq_device_property_t gatewayKey(const QString &name, const QString &value)
{
    zq_device_property_t property = label(name, value);
    property.access = 444;
    property.category = QStringLiteral("information");
    property.type = QStringLiteral("None");
    return property;
}

} // namespace

ZqCommandScan::ZqCommandScan() = default;
ZqCommandScan::~ZqCommandScan() = default;

bool ZqCommandScan::validate()
{
    const zq_args_record_t &target = m_command.target;
    if (!target.ipAddress.isEmpty() && target.serialNumber.isEmpty() && !m_command.options.all) {
        logRefusal(tr("requires the option --serialNumber with --ipAddress, or --all for the whole network; "
                      "nothing was sent."));
        return false;
    }
    QSet<QString> known;
    for (const QString &token : m_propertyMapper->getPropertyEntries()) {
        const QList<QString> categories =
            m_propertyMapper->getPropertyValueCategory(m_propertyMapper->getPropertyName(token));
        known.unite(QSet<QString>(categories.cbegin(), categories.cend()));
    }
    for (const QString &category : m_command.options.categories) {
        // Without --category the one empty name selects every category; an
        // empty name given (",", "address,") names none.
        if (known.contains(category) || (category.isEmpty() && !m_command.options.categoriesGiven))
            continue;
        QStringList names = known.values();
        names.sort();
        logRefusal(tr("has no category \"%1\": the categories are %2; nothing was sent.")
                       .arg(category, names.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

bool ZqCommandScan::run()
{
    m_scanEngine = std::make_unique<ScanEngineV2>(true);
    m_tavix = new TavixInterface(this);

    connect(m_readInterface, &VexaReadInterface::signalPingReply, this, &ZqCommandScan::handlePingReply);
    connect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this, &ZqCommandScan::handleDiscoverReply);
    connect(m_readInterface, static_cast<PortsReplySignal>(&VexaReadInterface::signalDiscoverPortsReply), this,
            &ZqCommandScan::handleDiscoverPortsReply);
    connect(m_readInterface, static_cast<LightsReplySignal>(&VexaReadInterface::signalDiscoverLightsReply), this,
            [this](quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count, QString serialNumber,
                   QString deviceName, quint32) {
                handleDiscoverLightsReply(sequenceNumber, ipAddress, port, count, serialNumber, deviceName);
            });
    connect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandScan::handleReadReply);
    connect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandScan::handleReadFailed);
    connect(m_scanEngine.get(), &ScanEngineV2::signalReadDeviceEnd, this, &ZqCommandScan::handleReadDeviceEnd,
            Qt::QueuedConnection);
    connect(m_scanEngine.get(), qOverload<QString>(&ScanEngineV2::signalScanComplete), this,
            &ZqCommandScan::handleScanEnd, Qt::QueuedConnection);
    connect(m_scanEngine.get(), qOverload<QString>(&ScanEngineV2::signalScanFailed), this,
            &ZqCommandScan::handleScanFailed, Qt::QueuedConnection);
    // Unless they are shown, the engine's lines are not even handed over.
    if (lcScanLog().isDebugEnabled())
        connect(m_scanEngine.get(), &ScanEngineV2::signalLog, this, &ZqCommandScan::handleLog,
                Qt::QueuedConnection);
    connect(m_tavix, &TavixInterface::signalDiscoveredDaliDevice, this, &ZqCommandScan::handleDiscoveredDaliDevice);
    connect(m_tavix, &TavixInterface::signalDriverDiscovered, this, &ZqCommandScan::handleDriverDiscovered);
    connect(m_tavix, &TavixInterface::signalReadDriverStatus, this, &ZqCommandScan::handleDriverStatus);
    connect(m_tavix, &TavixInterface::finished, this, &ZqCommandScan::handleTavixFinished);

    startExecuteTimer(EXECUTE_TIMEOUT_MS);

    const zq_args_record_t &target = m_command.target;
    if (target.serialNumber.isEmpty() || target.ipAddress.isEmpty()) {
        m_scanEngine->setScanId(QStringLiteral("all"));
        m_scanEngine->scan(m_command.options.categories, 0);
        return true;
    }

    m_scanEngine->setScanId(target.ipAddress);
    zq_device_t start;
    start.address = target.ipAddress;
    start.serial = target.serialNumber;
    ZqAlertEngine::setOffline(&start);
    ZqAlertEngine::validate(&start);
    m_pending.insert(target.serialNumber, start);
    if (m_readInterface->ping(target.ipAddress, target.serialNumber) != 0)
        return true;

    stopExecuteTimer();
    for (zq_device_t device : qAsConst(m_pending)) {
        device.type = getDeviceType(device.serial);
        emit publish(format(device));
    }
    return false;
}

void ZqCommandScan::onCleanup()
{
    m_pending.clear();
    m_failedReads.clear();
    m_supplySerials.clear();
    disconnect(m_readInterface, nullptr, this, nullptr);
    if (m_scanEngine) {
        disconnect(m_scanEngine.get(), nullptr, this, nullptr);
        m_scanEngine.reset();
    }
    if (m_tavix)
        disconnect(m_tavix, nullptr, this, nullptr);
}

void ZqCommandScan::onExecuteTimerNotify()
{
    printPending();
}

bool ZqCommandScan::isFilteredOut(const QString &serial) const
{
    const QString &wanted = m_command.target.serialNumber;
    return !wanted.isEmpty() && !sameSerialNumber(wanted, serial);
}

void ZqCommandScan::printRecord(zq_device_t device)
{
    // One record per device, however often its replies arrive.
    if (!m_listed.add(device.serial.isEmpty() ? device.address : device.serial))
        return;
    if (device.type.isEmpty())
        device.type = getDeviceType(device.serial);
    ZqAlertEngine::validate(&device);
    const QStringList failed = m_failedReads.value(device.serial);
    if (!failed.isEmpty()) {
        // Not healthy: part of what was asked could not be read.
        device.status = ZqAlertEngine::STATUS_WARNING;
        device.statusDescription = QStringLiteral("INCOMPLETE");
        logRefusal(tr("could not read %1 of device %2 at %3: %4.")
                       .arg(failed.size() == 1 ? tr("1 property") : tr("%1 properties").arg(failed.size()),
                            device.serial, device.address, failed.join(QLatin1String(", "))));
        markOperationFailed();
    }
    emit publish(format(device));
}

void ZqCommandScan::printPending()
{
    for (const zq_device_t &device : qAsConst(m_pending))
        printRecord(device);
}

void ZqCommandScan::handlePingReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber)
{
    Q_UNUSED(sequenceNumber);
    resetExecuteTimer();
    if (m_pending.isEmpty())
        return;
    zq_device_t device = m_pending.first();
    if (ipAddress != device.address || !sameSerialNumber(serialNumber, device.serial))
        return;
    ZqAlertEngine::setOnline(&device);
    m_supplySerials.insert(device.address, device.serial);
    m_pending.insert(device.serial, device);
    QStringList categories = m_command.options.categories;
    if (categories.isEmpty())
        categories.append(QString());
    m_scanEngine->readDevices({std::make_pair(m_command.target.ipAddress, m_command.target.serialNumber)}, categories,
                              0);
}

void ZqCommandScan::handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                        QString macAddress, QString vexaVersion, QString universe,
                                        QString versionString, QString idString)
{
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(macAddress);
    Q_UNUSED(vexaVersion);
    Q_UNUSED(universe);
    resetExecuteTimer();
    if (isFilteredOut(serialNumber) || ZqDataParser::checkIsLuminexFromVersionString(versionString))
        return;
    zq_device_t device;
    device.name = idString;
    device.address = ipAddress;
    device.serial = serialNumber;
    device.type = QStringLiteral("supply");
    ZqAlertEngine::setOnline(&device);
    m_supplySerials.insert(ipAddress, serialNumber);
    if (!m_pending.contains(serialNumber))
        m_pending.insert(serialNumber, device);
}

void ZqCommandScan::handleDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, IntToStringMap portTypes)
{
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(ipAddress);
    Q_UNUSED(portTypes);
    resetExecuteTimer();
}

void ZqCommandScan::handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                              QString serialNumber, QString deviceName)
{
    Q_UNUSED(sequenceNumber);
    resetExecuteTimer();
    if (isFilteredOut(serialNumber))
        return;
    if (serialNumber == QLatin1String("00000000") && m_supplySerials.contains(ipAddress)) {
        const int portIndex = port + 1;
        const QList<zq_device_t> nodes = ZqCommandDiscoverFixtures::nodeRecords(
            m_supplySerials.value(ipAddress), ipAddress, deviceName, portIndex, count);
        for (const zq_device_t &device : nodes)
            printRecord(device);
        return;
    }
    m_pending.insert(serialNumber, ZqCommandDiscoverFixtures::fixtureRecord(ipAddress, serialNumber, deviceName));
}

void ZqCommandScan::handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                    QString propertyName, QString fifth, QString value)
{
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(ipAddress);
    Q_UNUSED(fifth);
    resetExecuteTimer();
    auto it = m_pending.find(serialNumber);
    if (it == m_pending.end() || propertyName.isEmpty())
        return;
    if (it->name.isEmpty() && propertyName.compare(PROPERTY_DEVICE_MODEL_DESCRIPTION, Qt::CaseInsensitive) == 0)
        it->name = value;
    for (const zq_device_property_t &property : qAsConst(it->properties)) {
        if (property.name == propertyName)
            return; // the first value read wins
    }
    it->properties.append(getDevicePropertyObject(serialNumber, propertyName, value));
    const auto failed = m_failedReads.find(serialNumber);
    if (failed != m_failedReads.end()) {
        failed->removeAll(propertyName);
        if (failed->isEmpty())
            m_failedReads.erase(failed);
    }
}

void ZqCommandScan::handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                     QString propertyName, QString fifth, QString sixth)
{
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(ipAddress);
    Q_UNUSED(fifth);
    Q_UNUSED(sixth);
    resetExecuteTimer();
    const auto it = m_pending.constFind(serialNumber);
    if (it == m_pending.constEnd() || propertyName.isEmpty() || !hasReadAddress(serialNumber, propertyName))
        return;
    for (const zq_device_property_t &property : it->properties) {
        if (property.name == propertyName)
            return; // read already
    }
    QStringList &failed = m_failedReads[serialNumber];
    if (!failed.contains(propertyName))
        failed.append(propertyName);
}

bool ZqCommandScan::hasReadAddress(const QString &serial, const QString &propertyName) const
{
    // A property its model gives no read address is not asked for: its
    // failure says nothing about the device.
    const QString token = devicePropertyToken(serial, propertyName);
    if (token.isEmpty() || token.contains(UNSUPPORTED_PROPERTY))
        return false;
    return !m_deviceDictionary->getTokenReadAddresses(ZQUtilities::serialNumberToInt(serial), token).isEmpty();
}

void ZqCommandScan::handleReadDeviceEnd(QString serial)
{
    resetExecuteTimer();
    const auto it = m_pending.constFind(serial);
    if (it == m_pending.constEnd())
        return;
    zq_device_t device = *it;
    if (device.type.isEmpty())
        device.type = getDeviceType(device.serial);
    if (device.type != QLatin1String("fixture"))
        return;
    m_pending.remove(serial);
    printRecord(device);
}

void ZqCommandScan::handleScanEnd(QString scanId)
{
    Q_UNUSED(scanId);
    resetExecuteTimer();
    printPending();
    m_pending.clear();
    qDebug().noquote() << "Discovering tavix....";
    m_tavix->startLookup(true);
}

void ZqCommandScan::handleDiscoveredDaliDevice(QString ipAddress, QString port, QString name, QString serial,
                                               QMap<QString, QString> properties)
{
    Q_UNUSED(port);
    resetExecuteTimer();
    qDebug().noquote() << "handleDiscoveredDaliDevice" << ipAddress << serial;
    if (isFilteredOut(serial))
        return;
    zq_device_t device;
    device.name = name;
    device.address = ipAddress;
    device.serial = serial;
    device.type = QStringLiteral("supply");
    ZqAlertEngine::setOnline(&device);
    device.properties.append(label(QStringLiteral("type"), QStringLiteral("DALI")));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        device.properties.append(gatewayKey(it.key(), it.value()));
    m_supplySerials.insert(ipAddress, serial);
    m_pending.insert(serial, device);
}

void ZqCommandScan::handleDriverDiscovered(QString ipAddress, QString name, quint8 shortAddress, QString serial)
{
    Q_UNUSED(shortAddress);
    resetExecuteTimer();
    qDebug().noquote() << "handleDriverDiscovered" << ipAddress << name << serial;
    if (isFilteredOut(serial))
        return;
    zq_device_t device;
    device.name = name;
    device.address = ipAddress;
    device.serial = serial;
    device.type = QStringLiteral("fixture");
    ZqAlertEngine::setOnline(&device);
    m_pending.insert(serial, device);
}

void ZqCommandScan::handleDriverStatus(QString ipAddress, QString serial, QMap<QString, QString> properties)
{
    resetExecuteTimer();
    qDebug().noquote() << "handleDriverStatus" << ipAddress << serial;
    const auto it = m_pending.find(serial);
    if (it == m_pending.end())
        return;
    for (auto key = properties.cbegin(); key != properties.cend(); ++key)
        it->properties.append(gatewayKey(key.key(), key.value()));
}

void ZqCommandScan::handleTavixFinished()
{
    qDebug().noquote() << "handleTavixFinished....";
    printPending();
    const int leftOut = m_tavix->gatewaysLeftOut();
    if (leftOut > 0) {
        // The listing is not the whole network.
        qWarning().noquote() << "[WARNING] Command" << quotedWord()
                             << tr("left out %1 of the network: one lookup takes at most %2 gateways.")
                                    .arg(leftOut == 1 ? tr("1 DALI gateway") : tr("%1 DALI gateways").arg(leftOut))
                                    .arg(TavixInterface::MAX_GATEWAYS);
        markOperationFailed();
    }
    stopExecuteTimer();
    emit finished();
}

void ZqCommandScan::handleScanFailed(QString scanId)
{
    resetExecuteTimer();
    const zq_args_record_t &target = m_command.target;
    if ((!target.ipAddress.isEmpty() && scanId == target.ipAddress)
        || (target.ipAddress.isEmpty() && target.serialNumber.isEmpty())) {
        stopExecuteTimer();
        emit finished();
    }
}

void ZqCommandScan::handleLog(QString text)
{
    qCDebug(lcScanLog).noquote() << "Scan engine:" << text;
}
