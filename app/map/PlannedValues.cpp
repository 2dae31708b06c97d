#include "PlannedValues.h"

#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "ReportedValues.h"

#include <algorithm>
#include <functional>

namespace {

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

} // namespace

void PlannedValues::take(const MapModel &model)
{
    const QHash<quint64, DataSupply *> supplies = model.getDataSupplys();
    for (auto it = supplies.cbegin(); it != supplies.cend(); ++it) {
        if (m_supplies.contains(it.key()))
            continue;
        const DataSupply &supply = *it.value();
        Entry entry{supply.name(), supply.getSerialNumberString(), supply.getSerialNumber(), false,
                    unreported(supply)};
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
        entry.values.remove(PROPERTY_DMX_ADDRESS);
        if (!light.reported().has(PROPERTY_DMX_ADDRESS) && light.channel() >= 0)
            entry.values.insert(PROPERTY_DMX_ADDRESS, addressText(light));
        if (!entry.values.isEmpty())
            m_lights.insert(it.key(), entry);
    }
}

namespace {

template <typename Object>
QString changedLine(const QString &name, const QString &serial, QHash<QString, QString> *values,
                    const Object &object, const std::function<QString(const QString &)> &now)
{
    QStringList keys = values->keys();
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (const QString &key : qAsConst(keys)) {
        if (!object.reported().has(key))
            continue;
        const QString planned = values->take(key);
        const QString device = now(key);
        if (device != planned)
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
            line = changedLine(it->name, it->serial, &it->values, *supply,
                               [supply](const QString &key) { return reportedValue(*supply, key); });
        if (!line.isEmpty())
            lines.append(line);
        it = it->values.isEmpty() ? m_supplies.erase(it) : std::next(it);
    }
    for (auto it = m_lights.begin(); it != m_lights.end();) {
        // A plan's fixture that discovery holds under the device's uid.
        const Light *light = model.getLight(it.key());
        if (!light && it->primary)
            light = model.getPrimaryLightBySerialNumber(it->serialNumber);
        QString line;
        if (light)
            line = changedLine(it->name, it->serial, &it->values, *light, [light](const QString &key) {
                return key == PROPERTY_DMX_ADDRESS ? addressText(*light) : reportedValue(*light, key);
            });
        if (!line.isEmpty())
            lines.append(line);
        it = it->values.isEmpty() ? m_lights.erase(it) : std::next(it);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

void PlannedValues::clear()
{
    m_supplies.clear();
    m_lights.clear();
}
