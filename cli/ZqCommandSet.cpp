#include "ZqCommandSet.h"

#include "ZqAlertEngine.h"
#include "ZqDataParser.h"

#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ReadBackMatch.h"
#include "dictionary/ZQUtilities.h"

const QString ZqCommandSet::IPV4_IP_ADDRESS_TOKEN = QStringLiteral("IPV4_IP_ADDRESS");
const QString ZqCommandSet::DEVICE_NAME_TOKEN = QStringLiteral("DEVICE_NAME");

QString ZqCommandSet::propertyToken() const
{
    const quint64 serialNumber = ZQUtilities::serialNumberToInt(m_command.target.serialNumber);
    QList<QString> tokens = m_deviceDictionary->getTokenList(serialNumber);
    tokens += m_deviceDictionary->getSecondaryTokenList(serialNumber);
    return m_propertyMapper->getTokenFromPropertyName(m_command.options.propertyName, tokens);
}

// The value must turn into what the device stores: a label of the list, a
// number within the range, a plain number, or for the name and the address
// tokens a text and a unicast IPv4 address.
bool ZqCommandSet::isValueConvertible(const QString &token) const
{
    const QString &value = m_command.options.value;
    if (token == DEVICE_NAME_TOKEN)
        return true;
    if (token == IPV4_IP_ADDRESS_TOKEN)
        return ZQUtilities::isValidUnicastIPv4(value);
    bool ok = false;
    m_propertyMapper->toTokenDeviceFormat(token, value, &ok);
    if (!ok)
        return false;
    // A model that lists its own choices takes only those.
    const quint64 serialNumber = ZQUtilities::serialNumberToInt(m_command.target.serialNumber);
    if (m_deviceDictionary->getType(serialNumber, token) != QLatin1String("List"))
        return true;
    const QList<QString> labels = m_deviceDictionary->getValidValues(serialNumber, token).keys();
    return labels.contains(value.trimmed(), Qt::CaseInsensitive);
}

bool ZqCommandSet::validate()
{
    if (m_command.target.ipAddress.isEmpty() || m_command.target.serialNumber.isEmpty()
        || m_command.options.propertyName.isEmpty() || m_command.options.value.isEmpty()) {
        logRefusal(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --propertyName, --value."));
        return false;
    }
    if (!checkPropertyKnown())
        return false;
    if (!isValueConvertible(propertyToken())) {
        logRefusal(tr("cannot convert the value \"%1\" of property \"%2\"; nothing was sent.")
                       .arg(m_command.options.value, m_command.options.propertyName));
        return false;
    }
    return true;
}

void ZqCommandSet::failWrite(const QString &reason)
{
    m_done = true;
    stopExecuteTimer();
    logRefusal(reason);
    markOperationFailed();
    emit finished();
}

bool ZqCommandSet::run()
{
    connect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandSet::handleReadReply);
    connect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandSet::handleReadFailed);

    const zq_args_record_t &target = m_command.target;
    const zq_command_options_t &options = m_command.options;
    if (!m_writeInterface->write(target.ipAddress, target.serialNumber, options.propertyName, options.value)) {
        logWarning(QStringLiteral("failed."));
        failWrite(tr("could not send the value \"%1\" of property \"%2\".").arg(options.value, options.propertyName));
        return false;
    }

    // The write itself is done; the read-back must come in bounded time.
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    const QString readBackAddress = propertyToken() == IPV4_IP_ADDRESS_TOKEN ? options.value : target.ipAddress;
    if (m_readInterface->read(readBackAddress, target.serialNumber, options.propertyName) == 0 && !m_done) {
        logWarning(QStringLiteral("failed."));
        failWrite(tr("could not read back property \"%1\"; the value \"%2\" is not confirmed.")
                      .arg(options.propertyName, options.value));
    }
    return true;
}

void ZqCommandSet::onCleanup()
{
    disconnect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandSet::handleReadReply);
    disconnect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandSet::handleReadFailed);
}

void ZqCommandSet::onExecuteTimerNotify()
{
    if (m_done)
        return;
    m_done = true;
    logRefusal(tr("got no read-back of property \"%1\"; the value \"%2\" is not confirmed.")
                   .arg(m_command.options.propertyName, m_command.options.value));
    markOperationFailed();
}

void ZqCommandSet::handleReadReply(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                                   QString value)
{
    Q_UNUSED(sequence);
    Q_UNUSED(address);
    Q_UNUSED(fifth);
    // The device reports its serial number in its own form, and the
    // catalogue's spelling of the name, which -p may write in other case.
    if (m_done || !sameSerialNumber(serial, m_command.target.serialNumber)
        || property.compare(m_command.options.propertyName, Qt::CaseInsensitive) != 0)
        return;
    m_done = true;
    stopExecuteTimer();
    zq_device_t device;
    device.address = m_command.target.ipAddress;
    device.serial = m_command.target.serialNumber;
    device.properties.append(getDevicePropertyObject(serial, property, value));
    ZqAlertEngine::setOnline(&device);
    ZqAlertEngine::validate(&device);
    emit publish(ZqDataParser::deviceToString(QStringLiteral("json"), &device));
    if (!ReadBackMatch::matches(*m_propertyMapper, propertyToken(), m_command.options.propertyName,
                                m_command.options.value, value)) {
        logRefusal(tr("property \"%1\" was set to \"%2\" but reads back \"%3\"; the write was not confirmed.")
                       .arg(property, m_command.options.value, value));
        markOperationFailed();
    }
    emit finished();
}

void ZqCommandSet::handleReadFailed(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                                    QString sixth)
{
    Q_UNUSED(sequence);
    Q_UNUSED(address);
    Q_UNUSED(serial);
    Q_UNUSED(property);
    Q_UNUSED(fifth);
    Q_UNUSED(sixth);
    if (m_done)
        return;
    logWarning(QStringLiteral("failed."));
    failWrite(tr("could not read back property \"%1\"; the value \"%2\" is not confirmed.")
                  .arg(m_command.options.propertyName, m_command.options.value));
}
