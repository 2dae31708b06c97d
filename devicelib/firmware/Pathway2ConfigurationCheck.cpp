/*
 * Checks the lights found behind one supply before an update and turns each problem into status
 * lines. crowdedPortLines regroups the lights by port and reports the crowded ports, while
 * modelMismatchLines compares each target with the first one. Both only read the maps they are
 * given and keep no state between calls.
 */
#include "firmware/Pathway2ConfigurationCheck.h"

#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QList>
#include <QPair>

#include <algorithm>

namespace {

constexpr quint16 LOCKED_MODEL_A = 0x0061;
constexpr quint16 LOCKED_MODEL_B = 0x0062;

const QString IN_PROGRESS = QStringLiteral("In Progress");
const QString DEVICE_CONFIG_VERIFY = QStringLiteral("Device Config Verify");

} // namespace

bool Pathway2ConfigurationCheck::mustBeAloneOnPort(quint16 deviceModelID)
{
    return deviceModelID == LOCKED_MODEL_A || deviceModelID == LOCKED_MODEL_B;
}

QStringList Pathway2ConfigurationCheck::crowdedPortLines(const QMap<QString, Pathway2DeviceInfo> &lights)
{
    // Per port its devices, the highest serial number first.
    QMap<quint8, QList<QPair<QString, quint16>>> ports;
    // The map runs in ascending key order and each light is put in front, so A1 and B2 on one port
    // are listed B2 first; serials are ordered as strings.
    for (auto it = lights.cbegin(); it != lights.cend(); ++it)
        ports[it->port].prepend({it.key(), it->deviceModelID});

    QStringList lines;
    for (auto it = ports.cbegin(); it != ports.cend(); ++it) {
        const QList<QPair<QString, quint16>> &devices = it.value();
        if (devices.size() < 2)
            continue;
        // One such model is enough: 0x0061 next to a light of model 0x0070 reports both.
        const bool mustBeAlone = std::any_of(devices.cbegin(), devices.cend(),
                                             [](const auto &device) { return mustBeAloneOnPort(device.second); });
        if (!mustBeAlone)
            continue;
        lines.append(VexaFirmwareUpdateInterface::statusLine(
            IN_PROGRESS, DEVICE_CONFIG_VERIFY, QStringLiteral("Too many devices connected on port %1:").arg(it.key())));
        for (const auto &device : devices)
            lines.append(QStringLiteral("Serial Number: %1, Device Model ID: %2").arg(device.first).arg(device.second));
    }
    return lines;
}

QStringList Pathway2ConfigurationCheck::modelMismatchLines(const QStringList &targets,
                                                           const QMap<QString, Pathway2DeviceInfo> &lights)
{
    QStringList lines;
    if (targets.isEmpty())
        return lines;
    const QString &first = targets.first();
    // A serial missing from the map gives a default record with model 0 and is compared as such.
    const quint16 reference = lights.value(first).deviceModelID;
    for (const QString &target : targets) {
        const quint16 model = lights.value(target).deviceModelID;
        if (model == reference)
            continue;
        lines.append(VexaFirmwareUpdateInterface::statusLine(
            IN_PROGRESS, DEVICE_CONFIG_VERIFY,
            QStringLiteral("Target devices are not the same model: %1(ID=%2), %3(ID=%4)")
                .arg(first)
                .arg(reference)
                .arg(target)
                .arg(model)));
    }
    return lines;
}
