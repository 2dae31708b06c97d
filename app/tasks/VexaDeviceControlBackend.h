/*
 * Declares the calls a device control task makes through its abstract base, so that the task's
 * code need not name the singletons that do the work. Network writes name their targets by address
 * string, while USB reads and updates name them by 64-bit serial number or by SerialPair. The
 * class declares no data members, so it adds no state of its own to what those singletons hold.
 */
#pragma once

#include "DeviceControlBackend.h"

// The device control tasks' backend over the library's singletons (read and
// write interfaces, scan engine, firmware methods, network manager, device
// dictionary, settings) and the USB interface.
class VexaDeviceControlBackend : public DeviceControlBackend
{
    Q_OBJECT

public:
    explicit VexaDeviceControlBackend(QObject *parent = nullptr);

    TaskScanEngine *createScanEngine(bool limitedBroadcast) override;
    VexaFirmwareUpdateInterface *createFirmwareUpdater(int updateType) override;
    int firmwareUpdateType(quint64 serialNumber, const QString &secondaryName) override;

    QString multiWrite(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties,
                       QList<VexaWriteInterface::NotSent> *notSent) override;
    quint32 setName(const QString &address, const QString &name) override;
    quint32 setDMXUniverse(const QString &address, const QString &universe) override;
    quint32 setIpAddress(const QString &target, const QString &newAddress, const QString &macText) override;

    bool limitedBroadcastMode() override;
    QString selectedNicIp() override;
    QMap<QString, QString> interfaceInfo(const QString &address) override;
    bool interfaceUsable(const QString &address) override;
    void reportSendFailure() override;

    void usbDiscoverDevices() override;
    void usbDiscoverLights() override;
    int usbFixturePortReportCount() override;
    // Returns nothing, unlike the usbUpdate calls below, whose bool carries the outcome, so a
    // caller can't tell from the call itself whether the read worked.
    void usbReadFromDevices(const QList<quint64> &serialNumbers) override;
    void usbReadFromFixtures(const QList<SerialPair> &fixtures) override;
    bool usbUpdateProperties(quint64 serialNumber, const QHash<QString, QString> &properties) override;
    bool usbUpdateLightListProperties(const QList<SerialPair> &fixtures,
                                      const QHash<QString, QString> &properties) override;
    bool usbDeviceAttached(quint64 serialNumber) override;
};
