/*
 * Sends a single property read and turns its outcome into one published device record. validate()
 * guarantees address, serial number and property name before run() uses them. A reply gives an
 * online device with the property, a failure an offline device without it; whichever is accepted
 * first sets the done flag and finishes the command.
 */
#include "ZqCommandGet.h"

#include "ZqAlertEngine.h"

#include "access/VexaReadInterface.h"

bool ZqCommandGet::validate()
{
    if (m_command.target.ipAddress.isEmpty() || m_command.target.serialNumber.isEmpty()
        || m_command.options.propertyName.isEmpty()) {
        logRefusal(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --propertyName."));
        return false;
    }
    return checkPropertyKnown();
}

bool ZqCommandGet::run()
{
    // Connected before the read is issued, so that an answer given during the call is not lost.
    connect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandGet::handleReadReply);
    connect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandGet::handleReadFailed);
    // A result of 0 counts as not started: the executor then logs the failure and ends the command
    // itself.
    return m_readInterface->read(m_command.target.ipAddress, m_command.target.serialNumber,
                                 m_command.options.propertyName)
        != 0;
}

void ZqCommandGet::onCleanup()
{
    disconnect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandGet::handleReadReply);
    disconnect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandGet::handleReadFailed);
}

void ZqCommandGet::handleReadReply(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                                   QString value)
{
    Q_UNUSED(sequence);
    Q_UNUSED(fifth);
    // Some values fan out into further properties ("Device Info" into the
    // model description) reported before the asked one: only that one ends
    // the command.
    if (m_done || property.compare(m_command.options.propertyName, Qt::CaseInsensitive) != 0)
        return;
    // The name was matched without regard to case, so a request for "device info" is ended by a
    // reply for "Device Info".
    m_done = true;
    zq_device_t device;
    device.address = address;
    device.serial = serial;
    device.properties.append(getDevicePropertyObject(serial, property, value));
    ZqAlertEngine::setOnline(&device);
    ZqAlertEngine::validate(&device);
    // Published before finished(), because the executor forwards no output once its end() has run.
    emit publish(format(device));
    emit finished();
}

void ZqCommandGet::handleReadFailed(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                                    QString sixth)
{
    Q_UNUSED(sequence);
    Q_UNUSED(property);
    Q_UNUSED(fifth);
    Q_UNUSED(sixth);
    if (m_done)
        return;
    m_done = true;
    zq_device_t device;
    device.address = address;
    device.serial = serial;
    // A failed read still prints a record, with the address and serial number taken from the
    // signal.
    ZqAlertEngine::setOffline(&device);
    ZqAlertEngine::validate(&device);
    emit publish(format(device));
    emit finished();
}
