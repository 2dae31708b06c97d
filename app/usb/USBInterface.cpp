#include "USBInterface.h"

#include "FTDIEngine.h"
#include "USBDevice.h"
#include "USBDeviceKind.h"
#include "dictionary/ZQUtilities.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_instanceMutex;
USBInterface *s_instance = nullptr;
} // namespace

USBInterface *USBInterface::getInstance()
{
    QMutexLocker lock(&s_instanceMutex);
    if (!s_instance)
        s_instance = new USBInterface;
    return s_instance;
}

void USBInterface::requestDelete(USBInterface *instance)
{
    if (!instance)
        return;
    {
        QMutexLocker lock(&s_instanceMutex);
        if (s_instance == instance)
            s_instance = nullptr;
    }
    {
        QWriteLocker lock(&instance->m_tableLock);
        instance->m_closed = true;
    }
    delete instance;
}

USBInterface::USBInterface()
{
    FTDIEngine::getInstance();
}

USBInterface::~USBInterface()
{
    QWriteLocker lock(&m_tableLock);
    m_closed = true;
    m_table.clear(); // each device closes its own hardware
}

USBInterface::DevicePtr USBInterface::device(quint64 serial) const
{
    QReadLocker lock(&m_tableLock);
    if (m_closed)
        return {};
    const auto it = m_table.constFind(serial);
    return it == m_table.cend() ? DevicePtr() : it.value();
}

QList<QPair<quint64, USBInterface::DevicePtr>> USBInterface::devices() const
{
    QReadLocker lock(&m_tableLock);
    QList<QPair<quint64, DevicePtr>> list;
    if (m_closed)
        return list;
    for (auto it = m_table.cbegin(); it != m_table.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

void USBInterface::file(USBDevice *created)
{
    connect(created, &USBDevice::signalPropertyRead, this, &USBInterface::signalPropertyRead);
    DevicePtr replaced;
    QWriteLocker lock(&m_tableLock);
    if (m_closed) {
        lock.unlock();
        delete created;
        return;
    }
    const quint64 serial = created->getSerialNumber();
    replaced = m_table.value(serial); // destroyed once no operation uses it
    if (replaced)
        m_fixtureConnected.remove(replaced.get());
    m_table.insert(serial, DevicePtr(created));
    lock.unlock();
}

void USBInterface::discoverDevices()
{
    if (m_closed)
        return;
    const QList<FTDIEngine::Found> found = FTDIEngine::getInstance()->discoverDevices();
    for (const FTDIEngine::Found &entry : found) {
        if (const USBDeviceKind *kind = USBDeviceKind::byFtdiKind(entry.second))
            file(kind->fromHandle(entry.first).release());
    }
    for (const USBDeviceKind &kind : USBDeviceKind::all()) {
        if (!kind.ports)
            continue;
        const QStringList ports = kind.ports();
        for (const QString &port : ports) {
            if (std::unique_ptr<USBDevice> device = kind.fromPort(port)) {
                file(device.release());
                break;
            }
        }
    }

    const QList<QPair<quint64, DevicePtr>> all = devices();
    for (const auto &entry : all) {
        USBDevice *dev = entry.second.get();
        bool first = false;
        {
            QWriteLocker lock(&m_tableLock);
            if (!m_fixtureConnected.contains(dev)) {
                m_fixtureConnected.insert(dev);
                first = true;
            }
        }
        if (first)
            connect(dev, &USBDevice::signalDiscoveredUSBFixtures, this, &USBInterface::handleDiscoveredUSBFixtures,
                    Qt::DirectConnection);
        emit createdUsbDevice(dev->name(), entry.first);
    }

    QList<quint64> serials;
    for (const auto &entry : all)
        serials.append(entry.first);
    readFromDevices(serials);
    emit signalDiscoverEnd();
    emit signalScanComplete();
}

void USBInterface::readFromDevices(const QList<quint64> &serials)
{
    emit signalReadPropertiesStarted();
    const int count = int(serials.size());
    for (int i = 0; i < count; ++i) {
        if (const DevicePtr dev = device(serials.at(i))) {
            dev->readDevice();
            emit signalReadDeviceEnd(ZQUtilities::serialNumberToString(serials.at(i)));
        }
        emit signalMetrics(count, count - 1 - i, 10, 0);
    }
    emit signalScanComplete();
}

void USBInterface::readFromDevices()
{
    for (const auto &entry : devices()) {
        entry.second->readDevice();
        emit signalReadDeviceEnd(ZQUtilities::serialNumberToString(entry.first));
    }
}

void USBInterface::readFromFixtures(const QList<QPair<quint64, quint64>> &fixtures)
{
    emit signalReadPropertiesStarted();
    for (const auto &pair : fixtures) {
        const DevicePtr dev = device(pair.first);
        if (!dev)
            continue;
        const int port = dev->getPort() & 0xFF;
        const QString fixtureText = ZQUtilities::serialNumberToString(pair.second);
        for (const QString &name : USB_FIXTURE_PROPERTY_NAMES) {
            const QString value = dev->getFixturePropertyValue(port, pair.second, name);
            bool ok = false;
            if (value.toInt(&ok) == -1 && ok)
                continue;
            emit signalReadReply(0, QString(), fixtureText, name, QString(), value);
        }
        const QList<quint8> colors = dev->getFixtureStartupColors(port, pair.second);
        for (int k = 0; k < colors.size(); ++k)
            emit signalReadReply(0, QString(), fixtureText, QStringLiteral("Startup Channel ") + QString::number(k + 1),
                                 QString(), QString::number(colors.at(k)));
        emit signalReadDeviceEnd(fixtureText);
    }
    emit signalScanComplete();
}

void USBInterface::discoverLights()
{
    for (const auto &entry : devices()) {
        entry.second->identifyLight(0, 0, false);
        entry.second->discoverLights();
    }
}

void USBInterface::handleDiscoveredUSBFixtures(quint64 uid, quint8 port, QList<quint64> snList)
{
    if (!device(uid))
        return;
    emit signalDiscoverUSBFixturesEnd();
    if (snList.isEmpty())
        emit signalScanComplete();
    else
        emit signalDiscoveredUSBFixtures(uid, port, snList);
}

void USBInterface::sendBufferByPortIndex(quint64 serial, int portNumber, unsigned int startCode, const quint8 *data,
                                         int length)
{
    if (const DevicePtr dev = device(serial))
        dev->sendBufferByPortIndex(portNumber - 1, startCode, data, length);
}

void USBInterface::livePlay(quint64 serial, int port, const quint8 *data, int length)
{
    if (const DevicePtr dev = device(serial))
        dev->livePlay(quint8(port), data, length);
}

void USBInterface::identifyLight(quint64 serial, int port, quint64 fixture, bool on)
{
    if (const DevicePtr dev = device(serial))
        dev->identifyLight(port, fixture, on);
}

bool USBInterface::updateLightProperties(quint64 serial, quint64 fixture, const QMap<QString, QString> &properties)
{
    const DevicePtr dev = device(serial);
    return dev && dev->updateLightProperties(fixture, properties);
}

bool USBInterface::updateLightListProperties(const QList<QPair<quint64, quint64>> &fixtures,
                                             const QMap<QString, QString> &properties)
{
    bool result = true;
    for (const auto &pair : fixtures) {
        const DevicePtr dev = device(pair.first);
        if (!dev) {
            result = false;
            continue;
        }
        const bool written = dev->updateLightProperties(pair.second, properties);
        USBDevice::wait(500);
        result = written && result;
    }
    return result;
}

bool USBInterface::programDMXAddress(quint64 serial, int port, quint64 fixture, int startAddress)
{
    const DevicePtr dev = device(serial);
    return dev && dev->programDMXAddress(port, fixture, startAddress);
}

bool USBInterface::programLightListDMXAddresses(quint64 serial, const QMap<QString, QString> &addresses,
                                                QList<QString> *failed)
{
    const DevicePtr dev = device(serial);
    if (!dev) {
        if (failed)
            *failed += addresses.keys();
        return false;
    }
    const int port = dev->getPort();
    bool result = true;
    for (auto it = addresses.cbegin(); it != addresses.cend(); ++it) {
        const quint64 fixture = ZQUtilities::serialNumberToInt(it.key());
        bool ok = false;
        int address = it.value().toInt(&ok);
        if (!ok)
            address = 0;
        const bool written = dev->programDMXAddress(port, fixture, address);
        USBDevice::wait(500);
        if (!written && failed)
            failed->append(it.key());
        result = written && result;
    }
    return result;
}

void USBInterface::getPropertyValue(quint64 serial, const QString &displayName)
{
    if (const DevicePtr dev = device(serial))
        dev->getProperty(displayName);
}

void USBInterface::setPropertyValue(quint64 serial, const QString &displayName, const QString &value)
{
    if (const DevicePtr dev = device(serial))
        dev->setPropertyValue(displayName, value);
}

bool USBInterface::updateProperties(quint64 serial, const QMap<QString, QString> &properties)
{
    const DevicePtr dev = device(serial);
    if (!dev)
        return false;
    bool result = true;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        result = dev->setPropertyValue(it.key(), it.value()) && result;
    return result;
}

std::shared_ptr<USBDevice> USBInterface::findUSBDevice(quint64 serial)
{
    return device(serial);
}

int USBInterface::deviceType(quint64 serial)
{
    const DevicePtr dev = device(serial);
    return dev ? int(dev->deviceType()) : 0;
}
