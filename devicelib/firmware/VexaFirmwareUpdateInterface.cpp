#include "firmware/VexaFirmwareUpdateInterface.h"

#include "dictionary/ZQUtilities.h"
#include "firmware/FirmwareLogging.h"
#include "firmware/Pathway2FirmwareUpdateInterface.h"
#include "firmware/RVRFirmwareUpdateInterface.h"
#include "firmware/TFTPFirmwareUpdateInterface.h"
#include "firmware/ZQDMXSecureFirmwareUpdateInterface.h"

#include <QMetaType>

VexaFirmwareUpdateInterface::VexaFirmwareUpdateInterface(QObject* parent)
    : QObject(parent)
{
    registerMetaTypes();
}

VexaFirmwareUpdateInterface::~VexaFirmwareUpdateInterface() = default;

void VexaFirmwareUpdateInterface::registerMetaTypes()
{
    qRegisterMetaType<VexaFirmwareUpdateInterface::FirmwareUpdateState>();
    qRegisterMetaType<QStringList>();
}

QString VexaFirmwareUpdateInterface::statusLine(const QString& status, const QString& step, const QString& details)
{
    return QStringLiteral("Status: ") + status + QStringLiteral(", State: ") + step + QStringLiteral(", Details - ")
           + details;
}

QString VexaFirmwareUpdateInterface::discoveredSerialOf(const QMap<QString, quint8>& lights, const QString& target)
{
    if (lights.contains(target))
        return target;
    const quint64 value = ZQUtilities::serialNumberToInt(target);
    if (value == 0)
        return QString();
    for (auto it = lights.cbegin(); it != lights.cend(); ++it) {
        if (ZQUtilities::serialNumberToInt(it.key()) == value)
            return it.key();
    }
    return QString();
}

std::unique_ptr<VexaFirmwareUpdateInterface> VexaFirmwareUpdateInterface::create(FirmwareUpdateType type)
{
    switch (type) {
    case FirmwareUpdateType::TFTP:
        return std::make_unique<TFTPFirmwareUpdateInterface>();
    case FirmwareUpdateType::NONE:
        qCWarning(lcFirmwareUpdate) << "Unsupported type.";
        return nullptr;
    case FirmwareUpdateType::ZQDMX:
        return std::make_unique<ZQDMXSecureFirmwareUpdateInterface>();
    case FirmwareUpdateType::PATHWAY2:
        return std::make_unique<Pathway2FirmwareUpdateInterface>();
    case FirmwareUpdateType::RVR:
        return std::make_unique<RVRFirmwareUpdateInterface>();
    }
    qCWarning(lcFirmwareUpdate) << "Unsupported type." << static_cast<int>(type);
    return nullptr;
}
