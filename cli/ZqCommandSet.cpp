#include "ZqCommandSet.h"

#include "ZqAlertEngine.h"
#include "ZqDataParser.h"

#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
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
    return ok;
}

bool ZqCommandSet::validate()
{
    if (m_command.target.ipAddress.isEmpty() || m_command.target.serialNumber.isEmpty()
        || m_command.options.propertyName.isEmpty() || m_command.options.value.isEmpty()) {
        logRefusal(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --propertyName, --value."));
        return false;
    }
    if (!isValueConvertible(propertyToken())) {
        logRefusal(tr("cannot convert the value \"%1\" of property \"%2\"; nothing was sent.")
                       .arg(m_command.options.value, m_command.options.propertyName));
        return false;
    }
    return true;
}

bool ZqCommandSet::run()
{
    connect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandSet::handleReadReply);
    connect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandSet::handleReadFailed);

    const zq_args_record_t &target = m_command.target;
    const zq_command_options_t &options = m_command.options;
    if (!m_writeInterface->write(target.ipAddress, target.serialNumber, options.propertyName, options.value)) {
        logWarning(QStringLiteral("failed."));
        m_done = true;
        emit finished();
        return false;
    }

    const QString readBackAddress = propertyToken() == IPV4_IP_ADDRESS_TOKEN ? options.value : target.ipAddress;
    if (m_readInterface->read(readBackAddress, target.serialNumber, options.propertyName) == 0 && !m_done) {
        logWarning(QStringLiteral("failed."));
        m_done = true;
        emit finished();
    }
    return true;
}

void ZqCommandSet::onCleanup()
{
    disconnect(m_readInterface, &VexaReadInterface::signalReadReply, this, &ZqCommandSet::handleReadReply);
    disconnect(m_readInterface, &VexaReadInterface::signalReadFailed, this, &ZqCommandSet::handleReadFailed);
}

void ZqCommandSet::handleReadReply(quint32 sequence, QString address, QString serial, QString property, QString fifth,
                                   QString value)
{
    Q_UNUSED(sequence);
    Q_UNUSED(address);
    Q_UNUSED(fifth);
    if (m_done || serial != m_command.target.serialNumber || property != m_command.options.propertyName)
        return;
    m_done = true;
    zq_device_t device;
    device.address = m_command.target.ipAddress;
    device.serial = m_command.target.serialNumber;
    device.properties.append(getDevicePropertyObject(serial, property, value));
    ZqAlertEngine::setOnline(&device);
    ZqAlertEngine::validate(&device);
    emit publish(ZqDataParser::deviceToString(QStringLiteral("json"), &device));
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
    m_done = true;
    logWarning(QStringLiteral("failed."));
    emit finished();
}
