#include "ZqCommandDiscoverSupplies.h"

#include "ZqAlertEngine.h"
#include "ZqDataParser.h"

#include "access/VexaReadInterface.h"
#include "dictionary/FirmwareVersionText.h"
#include "dictionary/ZQUtilities.h"

#include <QRegularExpression>

namespace {

zq_device_property_t label(const QString &name, const QString &value)
{
    zq_device_property_t property;
    property.name = name;
    property.value = value;
    return property;
}

} // namespace

bool ZqCommandDiscoverSupplies::validate()
{
    return true;
}

bool ZqCommandDiscoverSupplies::run()
{
    startExecuteTimer(EXECUTE_TIMEOUT_MS);
    connect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
            &ZqCommandDiscoverSupplies::handleDiscoverReply);
    m_pendingAddress = m_command.target.ipAddress;
    return m_readInterface->discoverDevices(m_command.target.ipAddress, true) != 0;
}

void ZqCommandDiscoverSupplies::onCleanup()
{
    disconnect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this,
               &ZqCommandDiscoverSupplies::handleDiscoverReply);
}

void ZqCommandDiscoverSupplies::onExecuteTimerNotify()
{
    if (m_pendingAddress.isEmpty())
        return;
    zq_device_t device;
    device.address = m_pendingAddress;
    ZqAlertEngine::setOffline(&device);
    ZqAlertEngine::validate(&device);
    emit publish(format(device));
}

QList<zq_device_property_t> ZqCommandDiscoverSupplies::versionProperties(const QString &versionString,
                                                                         const QString &translate, bool versionWords)
{
    QList<zq_device_property_t> properties;
    if (translate.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
        properties.append(label(QStringLiteral("device-string"), versionString.simplified()));
        return properties;
    }
    static const QRegularExpression lineBreaks(QStringLiteral("[\t\r\n]+"));
    static const QRegularExpression separator(QStringLiteral(" *.: *"));
    QString text = versionWords ? FirmwareVersionText::withDottedVersionLines(versionString) : versionString;
    text.replace(lineBreaks, QStringLiteral(" "));
    const QStringList parts = text.simplified().split(separator, Qt::SkipEmptyParts);
    if (parts.size() > 0)
        properties.append(label(QStringLiteral("manufacturer"), parts.at(0)));
    if (parts.size() > 1)
        properties.append(label(QStringLiteral("type"), parts.at(1)));
    if (parts.size() > 3)
        properties.append(label(QStringLiteral("firmware-version"), parts.at(2) + QStringLiteral(" V") + parts.at(3)));
    else if (parts.size() > 2)
        properties.append(label(QStringLiteral("firmware-version"), parts.at(2)));
    return properties;
}

void ZqCommandDiscoverSupplies::handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber,
                                                    QString macAddress, QString vexaVersion, QString universe,
                                                    QString versionString, QString idString)
{
    Q_UNUSED(sequenceNumber);
    if (ZqDataParser::checkIsLuminexFromVersionString(versionString))
        return;
    // One record per supply, however often its reply arrives.
    if (!m_listed.add(serialNumber.isEmpty() ? ipAddress : serialNumber))
        return;
    resetExecuteTimer();
    m_pendingAddress.clear();

    zq_device_t device;
    device.name = idString;
    device.address = ipAddress;
    device.serial = serialNumber;
    device.type = QStringLiteral("supply");
    device.properties.append(label(QStringLiteral("mac"), macAddress));
    device.properties.append(label(QStringLiteral("vexa-version"), vexaVersion));
    device.properties.append(label(QStringLiteral("universe"), universe));
    const bool versionWords =
        FirmwareVersionText::usesVersionWords(*m_deviceDictionary, ZQUtilities::serialNumberToInt(serialNumber));
    device.properties += versionProperties(versionString, m_command.options.translate, versionWords);
    ZqAlertEngine::setOnline(&device);
    ZqAlertEngine::validate(&device);
    emit publish(format(device));
}
