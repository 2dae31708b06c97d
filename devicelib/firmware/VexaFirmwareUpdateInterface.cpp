#include "firmware/VexaFirmwareUpdateInterface.h"

#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareLogging.h"
#include "firmware/Pathway2FirmwareUpdateInterface.h"
#include "firmware/RVRFirmwareUpdateInterface.h"
#include "firmware/TFTPFirmwareUpdateInterface.h"
#include "firmware/ZQDMXSecureFirmwareUpdateInterface.h"
#include "network/NetworkManager.h"
#include "network/Protocol.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QMetaType>
#include <QThread>
#include <QTimer>
#include <QtEndian>

VexaFirmwareUpdateInterface::VexaFirmwareUpdateInterface(QObject *parent)
    : QObject(parent)
    , m_lightWindow(new QTimer(this))
{
    registerMetaTypes();
    m_lightWindow->setSingleShot(true);
    connect(m_lightWindow, &QTimer::timeout, this, [this] { endLightDiscovery(true); });
}

VexaFirmwareUpdateInterface::~VexaFirmwareUpdateInterface()
{
    stopDiscoveries();
}

void VexaFirmwareUpdateInterface::registerMetaTypes()
{
    qRegisterMetaType<VexaFirmwareUpdateInterface::FirmwareUpdateState>();
    qRegisterMetaType<QStringList>();
}

QString VexaFirmwareUpdateInterface::statusLine(const QString &status, const QString &step, const QString &details)
{
    return QStringLiteral("Status: ") + status + QStringLiteral(", State: ") + step + QStringLiteral(", Details - ")
        + details;
}

QString VexaFirmwareUpdateInterface::sendFailureLine(const QString &step, const QString &command,
                                                     const QString &details)
{
    return statusLine(QStringLiteral("Failed"), step,
                      QStringLiteral("Unable to send ") + command + QStringLiteral(" command to ") + details);
}

void VexaFirmwareUpdateInterface::reportStatus(const QString &text)
{
    m_status = text;
    emit signalFirmwareUpdateStatus(m_status);
}

void VexaFirmwareUpdateInterface::reportStatus(const QString &status, const QString &step, const QString &details)
{
    reportStatus(statusLine(status, step, details));
}

void VexaFirmwareUpdateInterface::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void VexaFirmwareUpdateInterface::pauseScaled(int ms, int floorMs)
{
    pause(TimeScale::scaled(ms, floorMs));
}

bool VexaFirmwareUpdateInterface::pauseScaledUnlessStopped(int ms)
{
    constexpr qint64 sliceMs = 20;
    QDeadlineTimer deadline(TimeScale::scaled(ms));
    while (!FirmwareImageFile::stopRequested()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        QThread::msleep(static_cast<unsigned long>(qMin(left, sliceMs)));
    }
    return false;
}

quint32 VexaFirmwareUpdateInterface::nextSequenceNumber()
{
    return ZQUtilities::getInstance()->getSequenceNumber();
}

quint16 VexaFirmwareUpdateInterface::bigEndian16(const QByteArray &data, int offset)
{
    if (offset < 0 || data.size() < offset + 2)
        return 0;
    return qFromBigEndian<quint16>(data.constData() + offset);
}

quint32 VexaFirmwareUpdateInterface::bigEndian32(const QByteArray &data, int offset)
{
    if (offset < 0 || data.size() < offset + 4)
        return 0;
    return qFromBigEndian<quint32>(data.constData() + offset);
}

QByteArray VexaFirmwareUpdateInterface::bigEndianBytes(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QString VexaFirmwareUpdateInterface::hex32(quint32 value)
{
    return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
}

bool VexaFirmwareUpdateInterface::sameAddress(const QString &a, const QString &b)
{
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress left(a);
    const QHostAddress right(b);
    return !left.isNull() && !right.isNull() && left.isEqual(right, QHostAddress::TolerantConversion);
}

bool VexaFirmwareUpdateInterface::answersRequest(quint32 expected, quint32 received, const QString &sourceUid,
                                                 const QString &serialNumber)
{
    return expected != 0 && received == expected
        && sourceUid.compare(ZQUtilities::sanitizeSerialNumber(serialNumber), Qt::CaseInsensitive) == 0;
}

FirmwareFileType VexaFirmwareUpdateInterface::imageFileType(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0)
        return FirmwareFileType::HEX;
    if (suffix.compare(QLatin1String("uu"), Qt::CaseInsensitive) == 0)
        return FirmwareFileType::UU;
    if (suffix.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0)
        return FirmwareFileType::BIN;
    return FirmwareFileType::NONE;
}

bool VexaFirmwareUpdateInterface::sendVexaPacket(const QString &address, const QByteArray &packet)
{
    return !packet.isEmpty() && NetworkManager::getInstance()->sendpacket(address, packet, Protocol::VEXA);
}

// --- Discoveries ---------------------------------------------------------------

quint32 VexaFirmwareUpdateInterface::discoverDevice(const QString &address,
                                                    const std::function<void(const QString &)> &found)
{
    stopDeviceDiscovery();
    VexaReadInterface *readInterface = VexaReadInterface::getInstance();
    m_deviceAddress = address;
    m_deviceFound = found;
    m_deviceConnection = connect(readInterface, &VexaReadInterface::signalDiscoverReply, this,
                                 [this](quint32 sequenceNumber, const QString &ipAddress, const QString &serialNumber) {
                                     if (m_deviceSequence == 0 || sequenceNumber != m_deviceSequence
                                         || !sameAddress(ipAddress, m_deviceAddress))
                                         return;
                                     const std::function<void(const QString &)> take = m_deviceFound;
                                     stopDeviceDiscovery();
                                     if (take)
                                         take(serialNumber);
                                 });
    // Replies are queued to this thread: none is handled before the number is known.
    m_deviceSequence = readInterface->discoverDevices(address, true);
    if (m_deviceSequence == 0)
        stopDeviceDiscovery();
    return m_deviceSequence;
}

void VexaFirmwareUpdateInterface::stopDeviceDiscovery()
{
    disconnect(m_deviceConnection);
    m_deviceConnection = QMetaObject::Connection();
    m_deviceSequence = 0;
    m_deviceFound = nullptr;
}

quint32 VexaFirmwareUpdateInterface::discoverLightsBehind(const QString &address, quint16 vexaVersion, int windowMs,
                                                          const LightDiscoveryHandlers &handlers, int limitMs)
{
    stopLightDiscovery();
    VexaReadInterface *readInterface = VexaReadInterface::getInstance();
    m_lightAddress = address;
    m_lightHandlers = handlers;
    m_lightWindowMs = windowMs;
    m_lightLimitMs = limitMs;
    const auto answers = [this](quint32 sequenceNumber, const QString &ipAddress) {
        return m_lightSequence != 0 && sequenceNumber == m_lightSequence && sameAddress(ipAddress, m_lightAddress);
    };
    m_lightConnections.append(connect(readInterface, &VexaReadInterface::signalDiscoverLightsReply, this,
                                      [this, answers](quint32 sequenceNumber, const QString &ipAddress, quint8 port,
                                                      quint32, const QString &serialNumber, const QString &name) {
                                          if (!answers(sequenceNumber, ipAddress))
                                              return;
                                          m_lightWindow->stop();
                                          if (m_lightHandlers.light)
                                              m_lightHandlers.light(port, serialNumber, name);
                                          if (m_lightSequence == sequenceNumber)
                                              restartLightWindow();
                                      }));
    m_lightConnections.append(connect(readInterface, &VexaReadInterface::signalDiscoverLightsComplete, this,
                                      [this, answers](quint32 sequenceNumber, const QString &ipAddress) {
                                          if (answers(sequenceNumber, ipAddress))
                                              endLightDiscovery(false);
                                      }));
    const quint32 sequenceNumber = readInterface->discoverLights(address, vexaVersion, 0);
    if (sequenceNumber == 0) {
        stopLightDiscovery();
        return 0;
    }
    m_lightSequence = sequenceNumber;
    m_lightClock.start();
    m_lightWindow->start(windowMs);
    return sequenceNumber;
}

void VexaFirmwareUpdateInterface::restartLightWindow()
{
    if (m_lightLimitMs <= 0) {
        m_lightWindow->start(m_lightWindowMs);
        return;
    }
    // A node that keeps answering cannot hold the discovery open for ever.
    const qint64 left = m_lightLimitMs - m_lightClock.elapsed();
    m_lightWindow->start(static_cast<int>(qBound(qint64(0), left, qint64(m_lightWindowMs))));
}

void VexaFirmwareUpdateInterface::stopLightDiscovery()
{
    m_lightWindow->stop();
    m_lightSequence = 0;
    for (const QMetaObject::Connection &connection : std::as_const(m_lightConnections))
        disconnect(connection);
    m_lightConnections.clear();
}

void VexaFirmwareUpdateInterface::stopDiscoveries()
{
    stopDeviceDiscovery();
    stopLightDiscovery();
}

void VexaFirmwareUpdateInterface::endLightDiscovery(bool timedOut)
{
    const std::function<void(bool)> end = m_lightHandlers.end;
    stopLightDiscovery();
    if (end)
        end(timedOut);
}

void VexaFirmwareUpdateInterface::finishRun(bool success)
{
    if (!m_runOpen)
        return;
    m_runOpen = false;
    emit signalFirmwareUpdateComplete(success);
}

QString VexaFirmwareUpdateInterface::discoveredSerialOf(const QMap<QString, quint8> &lights, const QString &target)
{
    if (lights.contains(target))
        return target;
    const quint64 value = ZQUtilities::serialNumberToInt(target);
    if (value == 0)
        return QString();
    for (auto it = lights.cbegin(); it != lights.cend(); ++it) {
        if (ZQUtilities::serialNumberToInt(it.key()) == value)
            return it.key();
    }
    return QString();
}

std::unique_ptr<VexaFirmwareUpdateInterface> VexaFirmwareUpdateInterface::create(FirmwareUpdateType type)
{
    switch (type) {
    case FirmwareUpdateType::TFTP:
        return std::make_unique<TFTPFirmwareUpdateInterface>();
    case FirmwareUpdateType::NONE:
        qCWarning(lcFirmwareUpdate) << "Unsupported type.";
        return nullptr;
    case FirmwareUpdateType::ZQDMX:
        return std::make_unique<ZQDMXSecureFirmwareUpdateInterface>();
    case FirmwareUpdateType::PATHWAY2:
        return std::make_unique<Pathway2FirmwareUpdateInterface>();
    case FirmwareUpdateType::RVR:
        return std::make_unique<RVRFirmwareUpdateInterface>();
    }
    qCWarning(lcFirmwareUpdate) << "Unsupported type." << static_cast<int>(type);
    return nullptr;
}
