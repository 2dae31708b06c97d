/*
 * Carries out a backend's requests by handing each to the matching interface (read, write, USB,
 * firmware, network or settings) and brings the replies back as the base class's signals. The
 * constructor makes all the signal links, and no method stores anything afterwards, so a reply is
 * not matched to its request here. Requests run on the calling thread, while replies are emitted
 * in whatever thread the interface emits them. A few methods add something of their own: a range
 * check, a default value, a change of container or a fresh look at the system's network
 * interfaces.
 */
#include "VexaDeviceControlBackend.h"

#include "ScanEngineAdapter.h"
#include "USBInterface.h"

#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/SettingsStore.h"
#include "firmware/VexaFirmwareUpdateInterface.h"
#include "network/NetworkManager.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSettings>

namespace {
// The key the program's user settings keep the limited-broadcast switch under.
const QString LIMITED_BROADCAST_KEY = QStringLiteral("network/limited_broadcast_mode");

// A QHash has no fixed order while a QMap is sorted by key, so the USB calls get the properties in
// key order: entries "b" and "a" arrive as "a", then "b".
QMap<QString, QString> toMap(const QHash<QString, QString> &table)
{
    QMap<QString, QString> map;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}
} // namespace

// Direct connections pass a reply on at once in the emitting thread, without needing an event loop
// in the backend's thread. A listener with an automatic connection still gets the signal queued
// when it lives in another thread; one connected directly runs in the emitting thread and must be
// ready for that.
VexaDeviceControlBackend::VexaDeviceControlBackend(QObject *parent)
    : DeviceControlBackend(parent)
{
    VexaReadInterface *read = VexaReadInterface::getInstance();
    connect(read, &VexaReadInterface::signalDiscoverReplyFromSender, this, &DeviceControlBackend::signalDiscoverReply,
            Qt::DirectConnection);
    // This signal is overloaded, so the argument list picks the form with the port map.
    connect(read, qOverload<quint32, QString, QMap<quint8, quint8>>(&VexaReadInterface::signalDiscoverPortsReply), this,
            &DeviceControlBackend::signalDiscoverPortsReply, Qt::DirectConnection);
    connect(read, &VexaReadInterface::signalDiscoverLightsReply, this, &DeviceControlBackend::signalDiscoverLightsReply,
            Qt::DirectConnection);
    connect(read, &VexaReadInterface::signalDiscoverLightsReplyRefused, this,
            &DeviceControlBackend::signalDiscoverLightsReplyRefused, Qt::DirectConnection);
    connect(read, &VexaReadInterface::signalReadReply, this, &DeviceControlBackend::signalReadReply,
            Qt::DirectConnection);
    connect(read, &VexaReadInterface::signalReadFailed, this, &DeviceControlBackend::signalReadFailed,
            Qt::DirectConnection);
    connect(read, &VexaReadInterface::signalLateReadReply, this, &DeviceControlBackend::signalLateReadReply,
            Qt::DirectConnection);
    connect(read, &VexaReadInterface::signalDiscoveryAnswer, this, &DeviceControlBackend::signalDiscoveryAnswer,
            Qt::DirectConnection);

    // The USB signals are relayed unfiltered, like the read replies: listeners hear everything the
    // interface reports, whoever asked for it, and have to pick out their own serial numbers.
    USBInterface *usb = USBInterface::getInstance();
    connect(usb, &USBInterface::signalScanComplete, this, &DeviceControlBackend::usbScanComplete, Qt::DirectConnection);
    connect(usb, &USBInterface::signalReadPropertiesStarted, this, &DeviceControlBackend::usbReadPropertiesStarted,
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalReadDeviceEnd, this, &DeviceControlBackend::usbReadDeviceEnd,
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalMetrics, this, &DeviceControlBackend::usbMetrics, Qt::DirectConnection);
    connect(usb, &USBInterface::createdUsbDevice, this, &DeviceControlBackend::usbCreatedDevice, Qt::DirectConnection);
    connect(usb, &USBInterface::signalDiscoverEnd, this, &DeviceControlBackend::usbDiscoverEnd, Qt::DirectConnection);
    connect(usb, &USBInterface::signalPropertyRead, this, &DeviceControlBackend::usbPropertyRead, Qt::DirectConnection);
    connect(usb, &USBInterface::signalDiscoveredUSBFixtures, this, &DeviceControlBackend::usbDiscoveredFixtures,
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalDiscoverUSBFixturesEnd, this, &DeviceControlBackend::usbDiscoverFixturesEnd,
            Qt::DirectConnection);
    connect(usb, &USBInterface::signalReadReply, this, &DeviceControlBackend::usbReadReply, Qt::DirectConnection);
}

// Returned without a parent, so the caller must adopt or delete it. It belongs to the thread that
// makes this call.
TaskScanEngine *VexaDeviceControlBackend::createScanEngine(bool limitedBroadcast)
{
    return new ScanEngineAdapter(limitedBroadcast);
}

VexaFirmwareUpdateInterface *VexaDeviceControlBackend::createFirmwareUpdater(int updateType)
{
    // Only 1 to 4 are turned into the enum; 0 or 5, for example, gives a null pointer, which the
    // caller has to check for.
    if (updateType < 1 || updateType > 4)
        return nullptr;
    // release() gives up the smart pointer's ownership, so the caller must delete the updater.
    return VexaFirmwareUpdateInterface::create(static_cast<FirmwareUpdateType>(updateType)).release();
}

// The type leaves as a plain int, the form createFirmwareUpdater takes; a value outside its range
// gets no updater there.
int VexaDeviceControlBackend::firmwareUpdateType(quint64 serialNumber, const QString &secondaryName)
{
    return int(DeviceDictionary::getInstance()->getFirmwareUpdateType(serialNumber, secondaryName));
}

QString VexaDeviceControlBackend::multiWrite(const QHash<QString, QList<QString>> &devices,
                                             const QHash<QString, QString> &properties,
                                             QList<VexaWriteInterface::NotSent> *notSent)
{
    return VexaWriteInterface::getInstance()->multiWrite(devices, properties, notSent);
}

quint32 VexaDeviceControlBackend::setName(const QString &address, const QString &name)
{
    return VexaWriteInterface::getInstance()->setName(address, name);
}

quint32 VexaDeviceControlBackend::setDMXUniverse(const QString &address, const QString &universe)
{
    return VexaWriteInterface::getInstance()->setDMXUniverse(address, universe);
}

quint32 VexaDeviceControlBackend::setIpAddress(const QString &target, const QString &newAddress, const QString &macText)
{
    return VexaWriteInterface::getInstance()->setIpAddress(target, newAddress, macText);
}

bool VexaDeviceControlBackend::limitedBroadcastMode()
{
    // Read at each call, so a changed setting counts from the next call, while a scan engine
    // already created keeps the value it was given. A missing key counts as true; a stored text of
    // "false" or "0" reads as false.
    return SettingsStore::open()->value(LIMITED_BROADCAST_KEY, true).toBool();
}

QString VexaDeviceControlBackend::selectedNicIp()
{
    return NetworkManager::getInstance()->getSelectedNicIp();
}

QMap<QString, QString> VexaDeviceControlBackend::interfaceInfo(const QString &address)
{
    // An address that is not in the manager's table gives an empty map, not an error.
    return NetworkManager::getInstance()->getActiveInterfaceInfo().value(address);
}

bool VexaDeviceControlBackend::interfaceUsable(const QString &address)
{
    // Asked of the system now: the network manager's list is the one of the
    // last interface scan.
    const QHostAddress wanted(address);
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        // An interface can carry several addresses, so each is compared. The first match decides,
        // and IPv4 addresses in mapped IPv6 form match their plain form. Being enabled is not
        // enough: the interface must also be running, which typically fails when the cable is out.
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().isEqual(wanted, QHostAddress::ConvertV4MappedToIPv4))
                return nic.flags().testFlag(QNetworkInterface::IsUp) && nic.flags().testFlag(QNetworkInterface::IsRunning);
        }
    }
    // Reached when no interface has the address, for instance after an adapter was removed, and
    // also when the text is not a valid address.
    return false;
}

void VexaDeviceControlBackend::reportSendFailure()
{
    // No address: the notice is shown whatever is selected.
    emit VexaReadInterface::getInstance()->signalErrorNetwork(QString());
}

// Returns no result; findings come through the signals linked in the constructor. Since those
// links are direct, a directly connected listener may be called before this returns.
void VexaDeviceControlBackend::usbDiscoverDevices()
{
    USBInterface::getInstance()->discoverDevices();
}

void VexaDeviceControlBackend::usbDiscoverLights()
{
    USBInterface::getInstance()->discoverLights();
}

// A fixed negative value, which cannot be a real count; the USB interface is not asked.
int VexaDeviceControlBackend::usbFixturePortReportCount()
{
    return -1;
}

void VexaDeviceControlBackend::usbReadFromDevices(const QList<quint64> &serialNumbers)
{
    USBInterface::getInstance()->readFromDevices(serialNumbers);
}

void VexaDeviceControlBackend::usbReadFromFixtures(const QList<SerialPair> &fixtures)
{
    USBInterface::getInstance()->readFromFixtures(fixtures);
}

bool VexaDeviceControlBackend::usbUpdateProperties(quint64 serialNumber, const QHash<QString, QString> &properties)
{
    return USBInterface::getInstance()->updateProperties(serialNumber, toMap(properties));
}

bool VexaDeviceControlBackend::usbUpdateLightListProperties(const QList<SerialPair> &fixtures,
                                                            const QHash<QString, QString> &properties)
{
    return USBInterface::getInstance()->updateLightListProperties(fixtures, toMap(properties));
}

// True only for the moment of the call. The device pointer is compared and dropped, so a later
// step cannot rely on the device still being attached.
bool VexaDeviceControlBackend::usbDeviceAttached(quint64 serialNumber)
{
    return USBInterface::getInstance()->findUSBDevice(serialNumber) != nullptr;
}
