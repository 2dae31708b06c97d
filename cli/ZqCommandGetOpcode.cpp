#include "ZqCommandGetOpcode.h"

#include "ZqAlertEngine.h"
#include "ZqDataParser.h"

#include "access/VexaReadInterface.h"

QStringList ZqCommandGetOpcode::serialList(const QString &serials)
{
    if (serials.contains(QLatin1Char(',')))
        return serials.split(QLatin1Char(','), Qt::KeepEmptyParts);
    return {serials};
}

QByteArray ZqCommandGetOpcode::parameterData(const QString &value)
{
    QByteArray data;
    if (value.isEmpty())
        return data;
    QString text = value;
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QStringList elements = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &element : elements)
        data.append(static_cast<char>(ZqDataParser::parseUnsigned(element) & 0xFFu));
    return data;
}

quint16 ZqCommandGetOpcode::opcode() const
{
    return static_cast<quint16>(ZqDataParser::parseUnsigned(m_command.options.opcode) & 0xFFFFu);
}

bool ZqCommandGetOpcode::validate()
{
    bool fits = false;
    ZqDataParser::parseUnsigned(m_command.options.opcode, &fits);
    if (fits && !m_command.target.ipAddress.isEmpty() && opcode() != 0 && !m_command.target.serialNumber.isEmpty()) {
        m_workList = serialList(m_command.target.serialNumber);
        return true;
    }
    logRefusal(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --opcode."));
    return false;
}

bool ZqCommandGetOpcode::run()
{
    if (m_command.options.translate.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        connect(m_readInterface, &VexaReadInterface::signalRawReadReply, this, &ZqCommandGetOpcode::handleRawReadReply);
    else
        connect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandGetOpcode::handleReadReply);
    connect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandGetOpcode::handleReadFailed);

    m_currentSerial = m_workList.takeFirst();
    return m_readInterface->readFromAddress(m_command.target.ipAddress, m_currentSerial, opcode(),
                                            parameterData(m_command.options.value))
        != 0;
}

void ZqCommandGetOpcode::onCleanup()
{
    disconnect(m_readInterface, nullptr, this, nullptr);
}

void ZqCommandGetOpcode::publishValue(const QString &address, const QString &serial, const QString &value)
{
    zq_device_t device;
    device.address = address;
    device.serial = serial;
    zq_device_property_t property;
    property.name = m_command.options.opcode;
    property.value = value;
    device.properties.append(property);
    ZqAlertEngine::setOnline(&device);
    ZqAlertEngine::validate(&device);
    emit publish(format(device));
}

void ZqCommandGetOpcode::handleReadReply(quint32 sequence, QString address, QString serial, QString property,
                                         QString fifth, QString value)
{
    Q_UNUSED(sequence);
    Q_UNUSED(property);
    Q_UNUSED(fifth);
    publishValue(address, serial, value);
    goOn();
}

void ZqCommandGetOpcode::handleRawReadReply(quint32 sequence, QString address, QString serial, QString token,
                                            QString value)
{
    Q_UNUSED(sequence);
    Q_UNUSED(token);
    publishValue(address, serial, value);
    goOn();
}

void ZqCommandGetOpcode::handleReadFailed(quint32 sequence, QString address, QString serial, QString property,
                                          QString fifth, QString sixth)
{
    Q_UNUSED(sequence);
    Q_UNUSED(address);
    Q_UNUSED(serial);
    Q_UNUSED(property);
    Q_UNUSED(fifth);
    Q_UNUSED(sixth);
    // No answer, a refusal (NACK) or a token the device does not have: no
    // value, and the run ends failed.
    failRead(m_currentSerial);
    goOn();
}

void ZqCommandGetOpcode::failRead(const QString &serial)
{
    logRefusal(tr("could not read opcode %1 of device \"%2\" at %3.")
                   .arg(m_command.options.opcode, serial, m_command.target.ipAddress));
    markOperationFailed();
}

void ZqCommandGetOpcode::goOn()
{
    while (!m_workList.isEmpty()) {
        m_currentSerial = m_workList.takeFirst();
        if (m_readInterface->readFromAddress(m_command.target.ipAddress, m_currentSerial, opcode(),
                                             parameterData(m_command.options.value))
            != 0)
            return;
        failRead(m_currentSerial);
    }
    emit finished();
}
