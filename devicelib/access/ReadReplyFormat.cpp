#include "access/ReadReplyFormat.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/FirmwareVersionText.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/ZQUtilities.h"

#include <QStringList>

namespace {

const QString UNKNOWN_TOKEN = QStringLiteral("Unknown Token");

} // namespace

ReadReplyFormat::ReadReplyFormat(DeviceDictionary *dictionary, PropertyMapper *mapper)
    : m_deviceDictionary(dictionary)
    , m_propertyMapper(mapper)
{
}

QList<ReadReplyFormat::Property> ReadReplyFormat::format(const QString &serialNumber, quint16 address,
                                                         Property *reply) const
{
    QList<Property> further;
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    const QString token = m_deviceDictionary->getTokenNameWithReadAddresses(serial, address);
    if (token == UNKNOWN_TOKEN) {
        reply->name.clear();
        return further;
    }
    const QString name = m_propertyMapper->getPropertyName(token);
    QString value = m_propertyMapper->toTokenUserFormat(token, reply->value);
    const DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(serial);
    const bool rdmFixture = m_deviceDictionary->isRDMFixture(type);

    if (name == PROPERTY_STARTUP_COLORS) {
        const quint32 colors = ZQUtilities::decimalToUInt32(value);
        for (int channel = 1; channel <= 4; ++channel) {
            const quint32 byte = (colors >> (8 * (4 - channel))) & 0xFF;
            further.append({QStringLiteral("Startup Channel %1").arg(channel), QString::number(byte)});
        }
    }
    if (name.contains(QLatin1String("Startup Channel "), Qt::CaseInsensitive)
        && m_propertyMapper->getTokenValueType(token).compare(QLatin1String("Range"), Qt::CaseInsensitive) == 0) {
        const quint32 max =
            ZQUtilities::decimalToUInt32(m_propertyMapper->getTokenValues(token).value(QStringLiteral("max")));
        if (max != 255 && max != 0) {
            const double scaled = value.toDouble() / double(max) * 255.0;
            value = QString::number(static_cast<qint64>(scaled));
        }
    }
    if (name == PROPERTY_DEVICE_INFO && (m_deviceDictionary->isRVRDevice(type) || rdmFixture)) {
        const QString model = m_deviceDictionary->getDeviceName(serial, value);
        if (rdmFixture && model.contains(QLatin1String("Norro"), Qt::CaseInsensitive)) {
            const QStringList parts = value.split(QStringLiteral("F."));
            const quint32 footprint = parts.size() > 1 ? ZQUtilities::decimalToUInt32(parts.at(1)) : 0;
            further.append(
                {PROPERTY_LED_CHEMISTRY,
                 m_propertyMapper->toTokenUserFormat(QStringLiteral("RDM_DMX_FOOTPRINT"), QString::number(footprint))});
        }
        further.append({PROPERTY_DEVICE_MODEL_DESCRIPTION, model});
    }
    if (name == PROPERTY_FIRMWARE_VERSION && m_deviceDictionary->isFixture(type)) {
        const quint32 fileNumber = m_deviceDictionary->getFirmwareFileNumber(serial, QString());
        const QString number =
            fileNumber == 0 ? QStringLiteral("XXXXXX") : QStringLiteral("%1").arg(fileNumber, 6, 10, QLatin1Char('0'));
        value = QStringLiteral("SFT-%1-00 V%2").arg(number, value);
    }
    const bool versionProperty = name == PROPERTY_FIRMWARE_VERSION || name == PROPERTY_BOOTLOADER_VERSION;
    if (versionProperty && FirmwareVersionText::usesVersionWords(*m_deviceDictionary, serial))
        value = FirmwareVersionText::dotted(value);
    reply->name = name;
    reply->value = value;
    return further;
}
