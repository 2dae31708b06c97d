#pragma once

#include "ListedDevices.h"
#include "ZqCommandAbstract.h"

#include <QMap>

// "discover-lights": the fixtures behind one supply. Nodes without a serial
// number of their own are printed at once; fixtures with one wait in a queue
// until their DMX address has been read.
class ZqCommandDiscoverFixtures : public ZqCommandAbstract
{
    Q_OBJECT

public:
    static constexpr int EXECUTE_TIMEOUT_MS = 15000;
    static const QString &DMX_ADDRESS;

    Q_INVOKABLE ZqCommandDiscoverFixtures() = default;

    int argumentUse() const override { return USES_ADDRESS | USES_FORMAT; }

    bool validate() override;
    bool run() override;
    void onCleanup() override;
    void onExecuteTimerNotify() override;

    // "<supply serial>-<port index>-<node>", both numbers at least two digits.
    static QString nodeSerial(const QString &supplySerial, int portIndex, quint32 node);
    // The online records of the `count` serial-less nodes on one port.
    static QList<zq_device_t> nodeRecords(const QString &supplySerial, const QString &ipAddress,
                                          const QString &deviceName, int portIndex, quint32 count);
    // The validated online record of a fixture with a serial number of its own.
    static zq_device_t fixtureRecord(const QString &ipAddress, const QString &serialNumber, const QString &deviceName);

public slots:
    void handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString macAddress,
                             QString vexaVersion, QString universe, QString versionString, QString idString);
    void handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                   QString serialNumber, QString deviceName);
    void handleDiscoverLightsComplete(quint32 sequenceNumber, QString ipAddress);
    void handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                         QString propertyAddress, QString propertyValue);
    void handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                          QString propertyAddress = QString(), QString propertyValue = QString());

private:
    void readDMX(const QString &ipAddress);
    void publishRecord(zq_device_t device);
    void takeReadResult(const QString &ipAddress, const QString &serialNumber, const zq_device_property_t *property);
    void finishWhenDone();

    QList<zq_device_t> m_fixtureQueue;
    QMap<QString, QString> m_supplies;
    bool m_discoveryComplete = false;
    // The asked supply answered the fixture discovery at least once.
    bool m_lightsAnswered = false;
    // Nodes and fixtures listed or queued: one record per device.
    ListedDevices m_listed;
};
