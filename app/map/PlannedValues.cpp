/*
 * Remembers the model's values that no device has reported and later lists those a device replaced
 * with a different value. take has to run before the discovery and replaced after it; both use the
 * same keys for names, universes, addresses and properties. replaced takes out each value it finds
 * reported, so a further call looks only at what was still unreported. sameValue compares by
 * meaning where it can, which keeps a mere change of notation out of the lines.
 */
#include "PlannedValues.h"

#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "ReportedValues.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ReadBackMatch.h"

#include <QHostAddress>
#include <QtEndian>

#include <algorithm>
#include <functional>

namespace {

// The channel counts from 0 and the address from 1, so channel 0 gives "1"; a negative channel
// gives a null text. The sum is done in 64 bits because the largest int plus 1 would overflow.
QString addressText(const Light &light)
{
    return light.channel() >= 0 ? QString::number(qint64(light.channel()) + 1) : QString();
}

template <typename Object>
QHash<QString, QString> unreported(const Object &object)
{
    QHash<QString, QString> values;
    const ReportedValues &reported = object.reported();
    if (!reported.has(ReportedValues::name()))
        values.insert(ReportedValues::name(), object.name());
    for (const QString &name : object.getPropertiesList()) {
        if (!reported.has(name))
            values.insert(name, object.getProperty(name));
    }
    return values;
}

// A supply's universe and network address as planned.
void addIdentity(const DataSupply &supply, QHash<QString, QString> *values)
{
    if (supply.isUsbType())
        return;
    const ReportedValues &reported = supply.reported();
    if (!reported.has(ReportedValues::universe()))
        values->insert(ReportedValues::universe(), QString::number(supply.getUniverseNumber()));
    const QHostAddress address(supply.getIPAddress());
    if (!reported.has(ReportedValues::ipAddress()) && !address.isNull() && address != QHostAddress::AnyIPv4)
        values->insert(ReportedValues::ipAddress(), supply.getIPAddress());
}

// The value a device now reports under the key, or a null text.
template <typename Object>
QString reportedValue(const Object &object, const QString &key)
{
    if (!object.reported().has(key))
        return QString();
    if (key == ReportedValues::name())
        return object.name();
    return object.getProperty(key);
}

// Overload resolution prefers this function to the template for a supply. The last line names the
// template argument explicitly, which reaches the template instead of calling this function again.
QString reportedValue(const DataSupply &supply, const QString &key)
{
    if (!supply.reported().has(key))
        return QString();
    if (key == ReportedValues::universe())
        return QString::number(supply.getUniverseNumber());
    if (key == ReportedValues::ipAddress())
        return supply.getIPAddress();
    return reportedValue<DataSupply>(supply, key);
}

// An IPv4 address as dotted text or in the device's form (a number, its
// lowest byte the first part); false for anything else.
bool addressValue(const QString &text, quint32 *value)
{
    const QString trimmed = text.trimmed();
    bool number = false;
    const qulonglong device = trimmed.toULongLong(&number, 10);
    if (number && device <= 0xFFFFFFFFull) {
        *value = quint32(device);
        return true;
    }
    QHostAddress address;
    if (!trimmed.contains(QLatin1Char('.')) || !address.setAddress(trimmed)
        || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *value = qbswap(address.toIPv4Address());
    return true;
}

bool isAddressToken(const QString &token)
{
    return token == QLatin1String("IPV4_IP_ADDRESS") || token == QLatin1String("IPV4_SUBNET_MASK")
        || token == QLatin1String("IPV4_DEFAULT_GATEWAY") || token == QLatin1String("UNICAST_IP_ADDRESS");
}

// Whether two texts of a key stand for one value of the property's type: an
// address in either of its forms, a listed value by its device value, a
// number as a number.
bool sameValue(quint64 serial, const QString &key, const QString &planned, const QString &device)
{
    if (planned == device)
        return true;
    if (key == ReportedValues::name())
        return false;
    if (key == ReportedValues::universe()) {
        // toUInt gives 0 for text it cannot read, so without both flags such a text would equal
        // universe 0. As numbers, "07" and "7" are the same.
        bool plannedOk = false;
        bool deviceOk = false;
        return planned.toUInt(&plannedOk) == device.toUInt(&deviceOk) && plannedOk && deviceOk;
    }
    // Two addresses that both fail to parse compare equal, hence the test for null.
    if (key == ReportedValues::ipAddress())
        return QHostAddress(planned) == QHostAddress(device) && !QHostAddress(planned).isNull();
    const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    const PropertyMapper *mapper = PropertyMapper::getInstance();
    const QString token = mapper->getTokenFromPropertyName(
        key, dictionary->getTokenList(serial) + dictionary->getSecondaryTokenList(serial));
    quint32 a = 0;
    quint32 b = 0;
    if (isAddressToken(token))
        return addressValue(planned, &a) && addressValue(device, &b) && a == b;
    // Without a token there is no type to compare by, and the texts were already found to differ.
    if (token.isEmpty())
        return false;
    return ReadBackMatch::matches(*mapper, token, key, planned, device);
}

} // namespace

void PlannedValues::take(const MapModel &model)
{
    const QHash<quint64, DataSupply *> supplies = model.getDataSupplys();
    for (auto it = supplies.cbegin(); it != supplies.cend(); ++it) {
        // What was taken first stays, even if the model has changed since. Once replaced has
        // dropped an entry, a later take can add that object again.
        if (m_supplies.contains(it.key()))
            continue;
        const DataSupply &supply = *it.value();
        Entry entry{supply.name(), supply.getSerialNumberString(), supply.getSerialNumber(), false,
                    unreported(supply)};
        addIdentity(supply, &entry.values);
        if (!entry.values.isEmpty())
            m_supplies.insert(it.key(), entry);
    }
    const QHash<quint64, Light *> lights = model.getLights();
    for (auto it = lights.cbegin(); it != lights.cend(); ++it) {
        if (m_lights.contains(it.key()))
            continue;
        const Light &light = *it.value();
        Entry entry{light.name(), light.getSerialNumberString(), light.serialNumber(), light.getNodeID().isNull(),
                    unreported(light)};
        // The address is kept in the form addressText builds from the channel, because replaced
        // compares it with that same form; the property's own text is dropped.
        entry.values.remove(PROPERTY_DMX_ADDRESS);
        if (!light.reported().has(PROPERTY_DMX_ADDRESS) && light.channel() >= 0)
            entry.values.insert(PROPERTY_DMX_ADDRESS, addressText(light));
        if (!entry.values.isEmpty())
            m_lights.insert(it.key(), entry);
    }
}

namespace {

// Removes the reported keys from values, whether or not the value differs, and leaves the others
// for a later call. Returns a null text when nothing differs. The name and serial in the line are
// those noted by take, not the object's present ones.
template <typename Object>
QString changedLine(const QString &name, const QString &serial, quint64 serialNumber, QHash<QString, QString> *values,
                    const Object &object, const std::function<QString(const QString &)> &now)
{
    // keys() returns a copy, so take may remove entries from the hash while the loop runs.
    QStringList keys = values->keys();
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (const QString &key : qAsConst(keys)) {
        if (!object.reported().has(key))
            continue;
        const QString planned = values->take(key);
        const QString device = now(key);
        if (!sameValue(serialNumber, key, planned, device))
            parts.append(QStringLiteral("%1 %2 (device: %3)").arg(ReportedValues::shownName(key), planned, device));
    }
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("%1, %2: %3").arg(name, serial, parts.join(QStringLiteral("; ")));
}

} // namespace

QStringList PlannedValues::replaced(MapModel &model)
{
    QStringList lines;
    for (auto it = m_supplies.begin(); it != m_supplies.end();) {
        const DataSupply *supply = model.getDataSupply(it.key());
        QString line;
        if (supply)
            line = changedLine(it->name, it->serial, it->serialNumber, &it->values, *supply,
                               [supply](const QString &key) { return reportedValue(*supply, key); });
        if (!line.isEmpty())
            lines.append(line);
        // An entry goes once its last value has been reported. If its object is not in the model,
        // its values stay untouched and so does the entry.
        it = it->values.isEmpty() ? m_supplies.erase(it) : std::next(it);
    }
    for (auto it = m_lights.begin(); it != m_lights.end();) {
        // A plan's fixture that discovery holds under the device's uid.
        const Light *light = model.getLight(it.key());
        // Only a light without a node id is looked up by serial number, since the cells of a
        // fixture share that number and could not be told apart by it.
        if (!light && it->primary)
            light = model.getPrimaryLightBySerialNumber(it->serialNumber);
        QString line;
        if (light)
            line =
                changedLine(it->name, it->serial, it->serialNumber, &it->values, *light, [light](const QString &key) {
                    return key == PROPERTY_DMX_ADDRESS ? addressText(*light) : reportedValue(*light, key);
                });
        if (!line.isEmpty())
            lines.append(line);
        it = it->values.isEmpty() ? m_lights.erase(it) : std::next(it);
    }
    // The hashes have no fixed order, so the lines are sorted to come out the same each time.
    std::sort(lines.begin(), lines.end());
    return lines;
}

void PlannedValues::clear()
{
    m_supplies.clear();
    m_lights.clear();
}
