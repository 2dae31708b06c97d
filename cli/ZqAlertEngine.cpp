/*
 * Sets the status and its text on a device record and checks property values against their valid
 * values. validate() only ever replaces the status by a warning, so setOnline() or setOffline()
 * has to come before it.
 */
#include "ZqAlertEngine.h"

namespace {

bool readInt32(const QString &text, qint32 *out)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        *out = value;
    return ok;
}

} // namespace

void ZqAlertEngine::setOnline(zq_device_t *device)
{
    device->status = STATUS_ONLINE;
    device->statusDescription = QStringLiteral("ONLINE");
}

void ZqAlertEngine::setOffline(zq_device_t *device)
{
    device->status = STATUS_OFFLINE;
    device->statusDescription = QStringLiteral("OFFLINE");
}

bool ZqAlertEngine::isPropertyValid(const zq_device_property_t &property)
{
    const QMap<QString, QString> &values = property.validValues;
    // Exactly the keys min and max mean an inclusive range, whatever the type: with 0 and 255, the
    // value 255 passes and 256 fails, as does text that is no decimal integer.
    if (values.size() == 2 && values.contains(QStringLiteral("min")) && values.contains(QStringLiteral("max"))) {
        qint32 value = 0;
        qint32 min = 0;
        qint32 max = 0;
        if (!readInt32(property.value, &value) || !readInt32(values.value(QStringLiteral("min")), &min)
            || !readInt32(values.value(QStringLiteral("max")), &max))
            return false;
        return min <= value && value <= max;
    }
    if (property.type != QLatin1String("List") || values.isEmpty())
        return false;
    // A list value is looked up among the map's keys, not its values.
    return values.contains(property.value);
}

void ZqAlertEngine::validate(zq_device_t *device)
{
    for (const zq_device_property_t &property : device->properties) {
        if (property.type != QLatin1String("Range") && property.type != QLatin1String("List"))
            continue;
        if (!isPropertyValid(property)) {
            device->status = STATUS_WARNING;
            device->statusDescription = QStringLiteral("WARNING");
            return;
        }
    }
}
