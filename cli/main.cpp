#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceEntry.h"
#include "dictionary/DeviceModelConstants.h"
#include "dictionary/ZQUtilities.h"

#include <QCoreApplication>
#include <QTextStream>

static QString updateMethodName(FirmwareUpdateType type)
{
    switch (type) {
    case FirmwareUpdateType::ZQDMX:
        return DE_UPDATE_NAME_ZQDMX;
    case FirmwareUpdateType::PATHWAY2:
        return DE_UPDATE_NAME_PATHWAY2;
    case FirmwareUpdateType::TFTP:
        return DE_UPDATE_NAME_TFTP;
    case FirmwareUpdateType::RVR:
        return DE_UPDATE_NAME_RVR;
    case FirmwareUpdateType::NONE:
        break;
    }
    return QStringLiteral("none");
}

// Prints what the device dictionary knows of one serial number
// (hexadecimal, default a PDS-150e supply).
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VexaCLI"));

    const QStringList args = QCoreApplication::arguments();
    const QString text = args.size() > 1 ? args.at(1) : QStringLiteral("5A5101000042");
    const quint64 serial = ZQUtilities::serialNumberToInt(text);

    QTextStream out(stdout);
    if (serial == 0) {
        QTextStream(stderr) << "[ERROR] Not a serial number: " << text << Qt::endl;
        return 1;
    }

    const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    out << "Serial number: " << ZQUtilities::serialNumberToString(serial) << Qt::endl;
    out << "Model: " << dictionary->getFirstValidDeviceName(serial) << Qt::endl;
    out << "Device type: " << DeviceEntry::getDeviceTypeName(dictionary->getDeviceType(serial)) << Qt::endl;
    out << "Firmware update: " << updateMethodName(dictionary->getFirmwareUpdateType(serial)) << Qt::endl;
    out << "Properties: " << dictionary->getTokenList(serial).size() << Qt::endl;
    return dictionary->isSupportedDevice(serial) || dictionary->hasSecondaryDevices(serial) ? 0 : 2;
}
