#include "ZqCommandDiscoverFixtures.h"

#include "ZqAlertEngine.h"

#include "access/VexaReadInterface.h"
#include "dictionary/PropertyNames.h"

const QString &ZqCommandDiscoverFixtures::DMX_ADDRESS = PROPERTY_DMX_ADDRESS;

namespace {

using LightsReplySignal = void (VexaReadInterface::*)(quint32, QString, quint8, quint32, QString, QString, quint32);

zq_device_property_t label(const QString &name, const QString &value)
{
    zq_device_property_t property;
    property.name = name;
    property.value = value;
    return property;
}

} // namespace

bool ZqCommandDiscoverFixtures::validate()
{
    if (!m_command.target.ipAddress.isEmpty())
        return true;
    logRefusal(QStringLiteral("accepts following options: --ipAddress."));
    return false;
}

bool ZqCommandDiscoverFixtures::run()
{
    connect(m_readInterface, static_cast<LightsReplySignal>(&VexaReadInterface::signalDiscoverLightsReply), this,
            [this](quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count, QString serialNumber,
                   QString deviceName, quint32) {
                handleDiscoverLightsReply(sequenceNumber, ipAddress, port, count, serialNumber, deviceName);
            });
    connect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
            &ZqCommandDiscoverFixtures::handleDiscoverReply);
    connect(m_readInterface, &VexaReadInterface::signalDiscoverLightsComplete, this,
            &ZqCommandDiscoverFixtures::handleDiscoverLightsComplete);
    // Queued: a read may report its result before read() returns.
    connect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandDiscoverFixtures::handleReadReply,
            Qt::QueuedConnection);
    connect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandDiscoverFixtures::handleReadFailed,
            Qt::QueuedConnection);
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    return m_readInterface->discoverLights(m_command.target.ipAddress) != 0;
}

void ZqCommandDiscoverFixtures::onCleanup()
{
    disconnect(m_readInterface, nullptr, this, nullptr);
}

void ZqCommandDiscoverFixtures::onExecuteTimerNotify()
{
    if (!m_discoveryComplete && !m_lightsAnswered) {
        logRefusal(tr("had no answer to its fixture discovery from %1.").arg(m_command.target.ipAddress));
        markOperationFailed();
    }
    // Fixtures still waiting for their DMX address are printed without it.
    const QList<zq_device_t> waiting = m_fixtureQueue;
    m_fixtureQueue.clear();
    for (const zq_device_t &device : waiting)
        publishRecord(device);
}

QString ZqCommandDiscoverFixtures::nodeSerial(const QString &supplySerial, int portIndex, quint32 node)
{
    return supplySerial + QLatin1Char('-') + QStringLiteral("%1").arg(portIndex, 2, 10, QLatin1Char('0'))
        + QLatin1Char('-') + QStringLiteral("%1").arg(node, 2, 10, QLatin1Char('0'));
}

void ZqCommandDiscoverFixtures::publishRecord(zq_device_t device)
{
    ZqAlertEngine::validate(&device);
    emit publish(format(device));
}

void ZqCommandDiscoverFixtures::handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                                    QString macAddress, QString vexaVersion, QString universe,
                                                    QString versionString, QString idString)
{
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(macAddress);
    Q_UNUSED(vexaVersion);
    Q_UNUSED(universe);
    Q_UNUSED(versionString);
    Q_UNUSED(idString);
    if (ipAddress.isEmpty() || serialNumber.isEmpty())
        return;
    resetExecuteTimer();
    m_supplies.insert(ipAddress, serialNumber);
}

void ZqCommandDiscoverFixtures::handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port,
                                                          quint32 count, QString serialNumber, QString deviceName)
{
    Q_UNUSED(sequenceNumber);
    resetExecuteTimer();
    if (ipAddress == m_command.target.ipAddress)
        m_lightsAnswered = true;
    if (serialNumber == QLatin1String("00000000") && m_supplies.contains(ipAddress)) {
        const int portIndex = port + 1;
        const QList<zq_device_t> nodes =
            nodeRecords(m_supplies.value(ipAddress), ipAddress, deviceName, portIndex, count);
        for (const zq_device_t &device : nodes) {
            if (m_listed.add(device.serial))
                publishRecord(device);
        }
        return;
    }
    if (m_listed.add(serialNumber))
        m_fixtureQueue.append(fixtureRecord(ipAddress, serialNumber, deviceName));
}

QList<zq_device_t> ZqCommandDiscoverFixtures::nodeRecords(const QString &supplySerial, const QString &ipAddress,
                                                          const QString &deviceName, int portIndex, quint32 count)
{
    QList<zq_device_t> records;
    for (quint32 node = 1; node <= count && node != 0; ++node) {
        zq_device_t device;
        device.name = deviceName;
        device.address = ipAddress;
        device.type = QStringLiteral("fixture");
        device.serial = nodeSerial(supplySerial, portIndex, node);
        device.properties = {label(QStringLiteral("portIndex"), QString::number(portIndex)),
                             label(QStringLiteral("nodeCount"), QStringLiteral("1"))};
        ZqAlertEngine::setOnline(&device);
        records.append(device);
    }
    return records;
}

zq_device_t ZqCommandDiscoverFixtures::fixtureRecord(const QString &ipAddress, const QString &serialNumber,
                                                     const QString &deviceName)
{
    zq_device_t device;
    device.name = deviceName;
    device.address = ipAddress;
    device.serial = serialNumber;
    device.type = QStringLiteral("fixture");
    ZqAlertEngine::setOnline(&device);
    ZqAlertEngine::validate(&device);
    return device;
}

void ZqCommandDiscoverFixtures::handleDiscoverLightsComplete(quint32 sequenceNumber, QString ipAddress)
{
    Q_UNUSED(sequenceNumber);
    if (ipAddress == m_command.target.ipAddress)
        m_discoveryComplete = true;
    readDMX(ipAddress);
    finishWhenDone();
}

void ZqCommandDiscoverFixtures::readDMX(const QString &ipAddress)
{
    for (int i = 0; i < m_fixtureQueue.size();) {
        const zq_device_t &device = m_fixtureQueue.at(i);
        if (device.address != ipAddress) {
            ++i;
            continue;
        }
        if (m_readInterface->read(device.address, device.serial, DMX_ADDRESS) != 0)
            return;
        publishRecord(m_fixtureQueue.takeAt(i));
    }
}

void ZqCommandDiscoverFixtures::takeReadResult(const QString &ipAddress, const QString &serialNumber,
                                               const zq_device_property_t *property)
{
    resetExecuteTimer();
    for (int i = 0; i < m_fixtureQueue.size(); ++i) {
        const zq_device_t &device = m_fixtureQueue.at(i);
        if (device.address == ipAddress && sameSerialNumber(device.serial, serialNumber)) {
            zq_device_t taken = m_fixtureQueue.takeAt(i);
            if (property)
                taken.properties.append(*property);
            publishRecord(taken);
            break;
        }
    }
    readDMX(ipAddress);
    finishWhenDone();
}

void ZqCommandDiscoverFixtures::handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                                QString propertyName, QString propertyAddress, QString propertyValue)
{
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(propertyAddress);
    const zq_device_property_t property = getDevicePropertyObject(serialNumber, propertyName, propertyValue);
    takeReadResult(ipAddress, serialNumber, &property);
}

void ZqCommandDiscoverFixtures::handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                                 QString propertyName, QString propertyAddress, QString propertyValue)
{
    Q_UNUSED(sequenceNumber);
    Q_UNUSED(propertyName);
    Q_UNUSED(propertyAddress);
    Q_UNUSED(propertyValue);
    takeReadResult(ipAddress, serialNumber, nullptr);
}

// Once the asked supply has reported the end of its fixture discovery and
// none of its fixtures waits any more, the command ends without waiting for
// its timer.
void ZqCommandDiscoverFixtures::finishWhenDone()
{
    if (!m_discoveryComplete || !isExecuteTimerActive())
        return;
    for (const zq_device_t &device : m_fixtureQueue) {
        if (device.address == m_command.target.ipAddress)
            return;
    }
    stopExecuteTimer();
    emit finished();
}
