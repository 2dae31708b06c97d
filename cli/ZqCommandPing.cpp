#include "ZqCommandPing.h"

#include "ZqAlertEngine.h"

#include "access/VexaReadInterface.h"

bool ZqCommandPing::validate()
{
    if (!m_command.options.propertyName.isEmpty() || !m_command.options.value.isEmpty()) {
        logRefusal(QStringLiteral("accepts following options: --ipAddress, --serialNumber."));
        return false;
    }
    // An address or serial given empty names no device: no broadcast for it.
    // Left out, -i asks every device for the serial.
    const zq_command_options_t &options = m_command.options;
    if ((options.addressGiven && m_command.target.ipAddress.trimmed().isEmpty())
        || (options.serialGiven && m_command.target.serialNumber.trimmed().isEmpty())) {
        logRefusal(QStringLiteral("cannot use an empty --ipAddress or --serialNumber; nothing was sent."));
        return false;
    }
    return true;
}

bool ZqCommandPing::run()
{
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    connect(m_readInterface, &VexaReadInterface::signalPingReply, this, &ZqCommandPing::handlePingReply);
    m_pendingAddress = m_command.target.ipAddress;
    m_pendingSerial = m_command.target.serialNumber;
    return m_readInterface->ping(m_command.target.ipAddress, m_command.target.serialNumber) != 0;
}

void ZqCommandPing::onCleanup()
{
    disconnect(m_readInterface, &VexaReadInterface::signalPingReply, this, &ZqCommandPing::handlePingReply);
}

void ZqCommandPing::handlePingReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber)
{
    Q_UNUSED(sequenceNumber);
    if (!sameSerialNumber(serialNumber, m_pendingSerial) || !isExecuteTimerActive())
        return;
    m_pendingAddress.clear();
    m_device = zq_device_t();
    m_device.address = ipAddress;
    m_device.serial = serialNumber;
    ZqAlertEngine::setOnline(&m_device);
    ZqAlertEngine::validate(&m_device);
    m_device.type = getDeviceType(serialNumber);
    emit publish(format(m_device));
    stopExecuteTimer();
    emit finished();
}

void ZqCommandPing::onExecuteTimerNotify()
{
    if (m_pendingAddress.isEmpty())
        return;
    m_device = zq_device_t();
    m_device.address = m_pendingAddress;
    m_device.serial = m_pendingSerial;
    m_device.type = getDeviceType(m_pendingSerial);
    ZqAlertEngine::setOffline(&m_device);
    ZqAlertEngine::validate(&m_device);
    emit publish(format(m_device));
}
