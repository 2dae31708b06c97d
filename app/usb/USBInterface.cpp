#include "USBInterface.h"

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
    delete instance;
}

USBInterface::USBInterface() = default;

void USBInterface::discoverDevices()
{
    record(QStringLiteral("discoverDevices"), {});
    emit signalReadPropertiesStarted();
    emit signalScanComplete();
    emit signalDiscoverEnd();
    emit signalScanComplete();
}

void USBInterface::readFromDevices(const QList<quint64> &serials)
{
    record(QStringLiteral("readFromDevices"), {QVariant::fromValue(serials)});
    emit signalReadPropertiesStarted();
    const int count = int(serials.size());
    for (int i = 0; i < count; ++i)
        emit signalMetrics(count, count - 1 - i, 10, 0);
    emit signalScanComplete();
}

void USBInterface::readFromDevices()
{
    record(QStringLiteral("readFromDevices"), {});
}

void USBInterface::readFromFixtures(const QList<QPair<quint64, quint64>> &fixtures)
{
    record(QStringLiteral("readFromFixtures"), {QVariant::fromValue(fixtures)});
    emit signalReadPropertiesStarted();
    emit signalScanComplete();
}

void USBInterface::discoverLights()
{
    record(QStringLiteral("discoverLights"), {});
}

void USBInterface::sendBufferByPortIndex(quint64 serial, int portNumber, unsigned int startCode, const quint8 *data,
                                         int length)
{
    record(QStringLiteral("sendBufferByPortIndex"),
           {serial, portNumber, startCode,
            QByteArray(reinterpret_cast<const char *>(data), data && length > 0 ? length : 0)});
}

void USBInterface::livePlay(quint64 serial, int port, const quint8 *data, int length)
{
    record(QStringLiteral("livePlay"),
           {serial, port, QByteArray(reinterpret_cast<const char *>(data), data && length > 0 ? length : 0)});
}

void USBInterface::identifyLight(quint64 serial, int port, quint64 fixture, bool on)
{
    record(QStringLiteral("identifyLight"), {serial, port, fixture, on});
}

bool USBInterface::updateLightProperties(quint64 serial, quint64 fixture, const QMap<QString, QString> &properties)
{
    record(QStringLiteral("updateLightProperties"), {serial, fixture, QVariant::fromValue(properties)});
    return false; // no device is known
}

bool USBInterface::updateLightListProperties(const QList<QPair<quint64, quint64>> &fixtures,
                                             const QMap<QString, QString> &properties)
{
    record(QStringLiteral("updateLightListProperties"),
           {QVariant::fromValue(fixtures), QVariant::fromValue(properties)});
    return true;
}

bool USBInterface::programDMXAddress(quint64 serial, int port, quint64 fixture, int startAddress)
{
    record(QStringLiteral("programDMXAddress"), {serial, port, fixture, startAddress});
    return false;
}

bool USBInterface::programLightListDMXAddresses(quint64 serial, const QMap<QString, QString> &addresses)
{
    record(QStringLiteral("programLightListDMXAddresses"), {serial, QVariant::fromValue(addresses)});
    QMutexLocker lock(&m_mutex);
    return m_programResult;
}

void USBInterface::getPropertyValue(quint64 serial, const QString &displayName)
{
    record(QStringLiteral("getPropertyValue"), {serial, displayName});
}

void USBInterface::setPropertyValue(quint64 serial, const QString &displayName, const QString &value)
{
    record(QStringLiteral("setPropertyValue"), {serial, displayName, value});
}

bool USBInterface::updateProperties(quint64 serial, const QMap<QString, QString> &properties)
{
    record(QStringLiteral("updateProperties"), {serial, QVariant::fromValue(properties)});
    return true; // an unknown serial
}

USBDevice *USBInterface::findUSBDevice(quint64 serial)
{
    record(QStringLiteral("findUSBDevice"), {serial});
    return nullptr;
}

QList<USBInterface::RecordedCall> USBInterface::recordedCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void USBInterface::clearRecordedCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

void USBInterface::setProgramResult(bool result)
{
    QMutexLocker lock(&m_mutex);
    m_programResult = result;
}

void USBInterface::record(const QString &name, const QVariantList &arguments)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({name, arguments});
}
