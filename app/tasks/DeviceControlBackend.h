#pragma once

#include "access/VexaWriteInterface.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class TaskScanEngine;
class VexaFirmwareUpdateInterface;

// Everything a device control task reaches outside itself: the read
// interface's reply signals, the USB interface, the write interface, the scan
// engine and firmware methods it creates, the selected network interface and
// the broadcast setting. One process-wide backend lives in the GUI thread;
// tests install a scripted one with setInstance.
//
// The read-side signals are emitted in the thread that decodes the replies;
// the USB-side signals in the thread that calls the USB operation.
class DeviceControlBackend : public QObject
{
    Q_OBJECT

public:
    using SerialPair = QPair<quint64, quint64>;

    // The installed backend, or the library-backed one made on first use.
    static DeviceControlBackend *instance();
    // Installs a backend (not owned); null goes back to the library-backed one.
    static void setInstance(DeviceControlBackend *backend);

    explicit DeviceControlBackend(QObject *parent = nullptr);

    // Created in, and used from, the calling task's thread; the caller owns it.
    virtual TaskScanEngine *createScanEngine(bool limitedBroadcast) = 0;
    // The method object for a firmware-update type (1 to 4), or null.
    virtual VexaFirmwareUpdateInterface *createFirmwareUpdater(int updateType) = 0;
    virtual int firmwareUpdateType(quint64 serialNumber, const QString &secondaryName) = 0;

    // `notSent` gets the writes that could not be sent, with their reasons.
    virtual QString multiWrite(const QHash<QString, QList<QString>> &devices,
                               const QHash<QString, QString> &properties,
                               QList<VexaWriteInterface::NotSent> *notSent) = 0;
    virtual quint32 setName(const QString &address, const QString &name) = 0;
    virtual quint32 setDMXUniverse(const QString &address, const QString &universe) = 0;
    virtual quint32 setIpAddress(const QString &target, const QString &newAddress, const QString &macText) = 0;

    virtual bool limitedBroadcastMode() = 0;
    virtual QString selectedNicIp() = 0;
    // "name" and "sub_mask" of an active interface; empty when unknown.
    virtual QMap<QString, QString> interfaceInfo(const QString &address) = 0;
    // Whether the interface holding that address is up and running now;
    // every send through one that is not fails.
    virtual bool interfaceUsable(const QString &address) = 0;
    // Tells the window that requests could not be sent (its network-error
    // notice), as the read interface does for a send that fails at once.
    virtual void reportSendFailure() = 0;

    virtual void usbDiscoverDevices() = 0;
    virtual void usbDiscoverLights() = 0;
    // How many port reports a fixture discovery makes (every port of every
    // attached device), or -1 when the USB layer cannot tell.
    virtual int usbFixturePortReportCount() = 0;
    virtual void usbReadFromDevices(const QList<quint64> &serialNumbers) = 0;
    virtual void usbReadFromFixtures(const QList<SerialPair> &fixtures) = 0;
    virtual bool usbUpdateProperties(quint64 serialNumber, const QHash<QString, QString> &properties) = 0;
    virtual bool usbUpdateLightListProperties(const QList<SerialPair> &fixtures,
                                              const QHash<QString, QString> &properties) = 0;
    // Whether a USB device with that serial number is attached now.
    virtual bool usbDeviceAttached(quint64 serialNumber) = 0;

signals:
    // senderIp: the address the reply datagram came from.
    void signalDiscoverReply(quint32 sequenceNumber, QString senderIp, QString ipAddress, QString serialNumber,
                             QString macAddress, QString vexaVersion, QString universe, QString versionString,
                             QString idString);
    void signalDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, QMap<quint8, quint8> portTypes);
    void signalDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                   QString serialNumber, QString deviceName, quint32 locationIndex);
    // A fixture-discovery reply the read interface refused (wrong number).
    void signalDiscoverLightsReplyRefused(quint32 sequenceNumber, QString senderIp);
    void signalReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                         QString propertyAddress, QString propertyValue);
    void signalReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                          QString propertyAddress, QString propertyValue);
    // A read reply that came after its read had given up: no task waits for
    // it, yet it tells what the device holds.
    void signalLateReadReply(QString ipAddress, QString serialNumber, QString propertyName, QString propertyValue);
    // A discovery reply to this program, also one after its window closed.
    void signalDiscoveryAnswer(QString ipAddress, QString serialNumber, QString universe, QString name);

    void usbScanComplete();
    void usbReadPropertiesStarted();
    void usbReadDeviceEnd(QString serialNumber);
    void usbMetrics(int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void usbCreatedDevice(QString name, quint64 serialNumber);
    void usbDiscoverEnd();
    void usbPropertyRead(quint64 serialNumber, QString property, QString value);
    void usbDiscoveredFixtures(quint64 serialNumber, quint8 port, QList<quint64> fixtures);
    void usbDiscoverFixturesEnd();
    void usbReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                      QString propertyAddress, QString propertyValue);
};
