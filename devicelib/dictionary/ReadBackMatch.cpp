/*
 * Compares a written value with the one read back, by text for two fixed tokens and otherwise by
 * the device number the mapper gives for both.
 */
#include "ReadBackMatch.h"

#include "PropertyMapper.h"

namespace {
const QString DEVICE_NAME_TOKEN = QStringLiteral("DEVICE_NAME");
const QString IPV4_IP_ADDRESS_TOKEN = QStringLiteral("IPV4_IP_ADDRESS");
} // namespace

bool ReadBackMatch::matches(const PropertyMapper &mapper, const QString &token, const QString &propertyName,
                            const QString &asked, const QString &read)
{
    if (token == DEVICE_NAME_TOKEN)
        return read == asked;
    if (token == IPV4_IP_ADDRESS_TOKEN)
        return read.trimmed() == asked.trimmed();
    bool askedOk = false;
    bool readOk = false;
    // Held in 64 signed bits so that the difference below can go negative: 3 - 5 would wrap in
    // quint32.
    const qint64 askedNumber = mapper.toTokenDeviceFormat(token, asked, &askedOk);
    const qint64 readNumber = mapper.toTokenDeviceFormat(token, read, &readOk);
    if (!askedOk || !readOk)
        return read.trimmed().compare(asked.trimmed(), Qt::CaseInsensitive) == 0;
    const bool scaledChannel = propertyName.contains(QLatin1String("Startup Channel "), Qt::CaseInsensitive)
        && mapper.getTokenValueType(token).compare(QLatin1String("Range"), Qt::CaseInsensitive) == 0;
    // Asked 100 and read 99 match, 98 does not.
    if (scaledChannel)
        return qAbs(askedNumber - readNumber) <= 1;
    return askedNumber == readNumber;
}
