#include "ZqCommandDiscoverPorts.h"

#include "ZqAlertEngine.h"

#include "access/VexaReadInterface.h"

namespace {

using PortTypeSignal = void (VexaReadInterface::*)(quint32, QString, QMap<quint8, QString>);

} // namespace

bool ZqCommandDiscoverPorts::validate()
{
    // Left out, -i asks every device; given empty, it names none.
    if (!m_command.options.addressGiven || !m_command.target.ipAddress.trimmed().isEmpty())
        return true;
    logRefusal(QStringLiteral("cannot use an empty --ipAddress; nothing was sent."));
    return false;
}

bool ZqCommandDiscoverPorts::run()
{
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    connect(m_readInterface, static_cast<PortTypeSignal>(&VexaReadInterface::signalDiscoverPortsReply), this,
            &ZqCommandDiscoverPorts::handleDiscoverPortsReply);
    return m_readInterface->discoverPorts(m_command.target.ipAddress) != 0;
}

void ZqCommandDiscoverPorts::onCleanup()
{
    disconnect(m_readInterface, static_cast<PortTypeSignal>(&VexaReadInterface::signalDiscoverPortsReply), this,
               &ZqCommandDiscoverPorts::handleDiscoverPortsReply);
}

void ZqCommandDiscoverPorts::handleDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress,
                                                      QMap<quint8, QString> portTypes)
{
    Q_UNUSED(sequenceNumber);
    resetExecuteTimer();
    if (ipAddress == m_command.target.ipAddress)
        m_answered = true;
    for (auto it = portTypes.cbegin(); it != portTypes.cend(); ++it) {
        // One record per port of a supply, however often the reply arrives.
        if (!m_listed.add(ipAddress + QLatin1Char('/') + QString::number(it.key())))
            continue;
        zq_device_t device;
        device.address = ipAddress;
        zq_device_property_t type;
        type.name = m_portTypeLabel;
        type.value = it.value();
        zq_device_property_t number;
        number.name = m_portNumberLabel;
        number.value = QString::number(it.key());
        device.properties = {type, number};
        ZqAlertEngine::setOnline(&device);
        ZqAlertEngine::validate(&device);
        emit publish(format(device));
    }
}

void ZqCommandDiscoverPorts::onExecuteTimerNotify()
{
    // Without an address no answer is owed.
    if (m_answered || m_command.target.ipAddress.isEmpty())
        return;
    logRefusal(tr("had no answer to its port discovery from %1.").arg(m_command.target.ipAddress));
    markOperationFailed();
}
