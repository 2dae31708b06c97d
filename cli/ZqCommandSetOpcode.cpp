#include "ZqCommandSetOpcode.h"

#include "CliSettings.h"
#include "ZqCommandGetOpcode.h"
#include "ZqDataParser.h"

#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/ZQUtilities.h"

#include <QTimer>

namespace {

bool isByte(const QString &text)
{
    bool ok = false;
    const quint32 value = ZqDataParser::parseUnsigned(text, &ok);
    return ok && !text.trimmed().isEmpty() && value <= 0xFFu;
}

} // namespace

bool ZqCommandSetOpcode::isValueConvertible(DeviceEntryTypes::DeviceType type, const QString &value)
{
    if (type == DeviceEntryTypes::FIXTURE) {
        bool ok = false;
        const qulonglong number = value.trimmed().toULongLong(&ok, 10);
        return ok && number <= 0xFFu;
    }
    if (DeviceDictionary::isSupplyLike(type)) {
        bool ok = false;
        ZqDataParser::parseUnsigned(value, &ok);
        return ok && !value.trimmed().isEmpty();
    }
    if (DeviceDictionary::isRDMDevice(type)) {
        if (!value.contains(QLatin1Char('[')))
            return isByte(value);
        QString list = value.trimmed();
        if (!list.startsWith(QLatin1Char('[')) || !list.endsWith(QLatin1Char(']')))
            return false;
        list = list.mid(1, list.size() - 2);
        const QStringList elements = list.split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (const QString &element : elements) {
            if (!isByte(element))
                return false;
        }
        return true;
    }
    // No write path: the write itself refuses the device.
    return true;
}

bool ZqCommandSetOpcode::validate()
{
    const zq_args_record_t &target = m_command.target;
    const zq_command_options_t &options = m_command.options;
    const quint16 opcode = static_cast<quint16>(ZqDataParser::parseUnsigned(options.opcode) & 0xFFFFu);
    if (target.ipAddress.isEmpty() || target.serialNumber.isEmpty() || opcode == 0 || options.value.isEmpty()) {
        logRefusal(QStringLiteral("accepts following options: --ipAddress, --serialNumber, --opcode, --value."));
        return false;
    }
    // The code offered is compared in constant time and never logged.
    const QString accessCode = CliSettings::setOpcodeSecret();
    if (options.secret.isEmpty() || accessCode.isEmpty()
        || !ZqDataParser::constantTimeEquals(options.secret, accessCode)) {
        logRefusal(QStringLiteral("requires shared secret"));
        return false;
    }
    const QStringList serials = ZqCommandGetOpcode::serialList(target.serialNumber);
    for (const QString &serial : serials) {
        const quint64 serialNumber = ZQUtilities::serialNumberToInt(serial);
        if (serialNumber == 0)
            continue;
        if (!isValueConvertible(m_deviceDictionary->getDeviceType(serialNumber), options.value)) {
            logRefusal(
                tr("cannot convert the value \"%1\" for device %2; nothing was sent.").arg(options.value, serial));
            return false;
        }
    }
    m_workList = serials;
    return true;
}

bool ZqCommandSetOpcode::run()
{
    m_opcode = static_cast<quint16>(ZqDataParser::parseUnsigned(m_command.options.opcode) & 0xFFFFu);
    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setSingleShot(true);
    m_pauseTimer->setInterval(PAUSE_BETWEEN_WRITES_MS);
    connect(m_pauseTimer, &QTimer::timeout, this, &ZqCommandSetOpcode::writeNext);
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    writeNext();
    return true;
}

// One write per call; the next one follows the pause, and the command ends
// after the pause of the last.
void ZqCommandSetOpcode::writeNext()
{
    if (m_done)
        return;
    if (m_workList.isEmpty()) {
        m_done = true;
        stopExecuteTimer();
        emit finished();
        return;
    }
    const QString serial = m_workList.takeFirst();
    if (m_writeInterface->writeToAddress(m_command.target.ipAddress, serial, m_opcode, m_command.options.value)) {
        logInfo(QStringLiteral("finished successfully."));
    } else {
        logRefusal(tr("could not write opcode %1 of device \"%2\".").arg(m_command.options.opcode, serial));
        markOperationFailed();
    }
    resetExecuteTimer();
    m_pauseTimer->start();
}

void ZqCommandSetOpcode::onExecuteTimerNotify()
{
    if (m_done)
        return;
    m_done = true;
    if (m_pauseTimer)
        m_pauseTimer->stop();
    if (!m_workList.isEmpty()) {
        logRefusal(tr("ran out of time; not written: %1.").arg(m_workList.join(QLatin1String(", "))));
        markOperationFailed();
    }
}

void ZqCommandSetOpcode::onCleanup()
{
    m_done = true;
    if (m_pauseTimer)
        m_pauseTimer->stop();
}
