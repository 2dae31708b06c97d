#pragma once

#include "ListedDevices.h"
#include "ZqCommandAbstract.h"

#include "protocol/IntToStringMap.h"

#include <QMap>

#include <memory>

class ScanEngineV2;
class TavixInterface;

// "scan", "read-supplies" and "read-fixtures": finds the devices of the
// selected network (or pings the one device given by -i and -s), reads their
// properties of the chosen categories and prints one record per device.
class ZqCommandScan : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 60000;

    Q_INVOKABLE ZqCommandScan();
    ~ZqCommandScan() override;

    // Refuses -i without -s or --all, and a --category name that no property
    // of the catalogue carries, an empty one given included (without
    // --category every property is read).
    // The device scan, then the gateway lookup.
    QList<Protocol> socketsNeeded() const override { return {Protocol::VEXA, Protocol::MDNS}; }
    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override;

public slots:
    void handlePingReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber);
    void handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString macAddress,
                             QString vexaVersion, QString universe, QString versionString, QString idString);
    void handleDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, IntToStringMap portTypes);
    void handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                   QString serialNumber, QString deviceName);
    void handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                         QString fifth, QString value);
    void handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                          QString fifth, QString sixth);
    void handleReadDeviceEnd(QString serial);
    void handleDiscoveredDaliDevice(QString ipAddress, QString port, QString name, QString serial,
                                    QMap<QString, QString> properties);
    void handleDriverDiscovered(QString ipAddress, QString name, quint8 shortAddress, QString serial);
    void handleDriverStatus(QString ipAddress, QString serial, QMap<QString, QString> properties);
    void handleTavixFinished();
    void handleScanEnd(QString scanId);
    void handleScanFailed(QString scanId);
    void handleReadThreadNotStarted(QString ipAddress);
    void handleLog(QString text);

private:
    bool isFilteredOut(const QString &serial) const;
    void printRecord(zq_device_t device);
    void printPending();

    QMap<QString, zq_device_t> m_pending;
    QMap<QString, QString> m_supplySerials;
    bool hasReadAddress(const QString &serial, const QString &propertyName) const;

    ListedDevices m_listed;
    // Serial -> the properties whose reads failed; such a record is printed
    // as incomplete.
    QMap<QString, QStringList> m_failedReads;
    std::unique_ptr<ScanEngineV2> m_scanEngine;
    TavixInterface *m_tavix = nullptr; // child of the command
};
