#pragma once

#include "DataSupply.h"
#include "Geometry.h"
#include "Light.h"
#include "WrittenValues.h"
#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <utility>

class Comm;
class MapModel;
class NetworkActivity;

// Which hardware discoverAndReadHXU looks for.
enum HWDeviceType : int {
    HW_USB = 0,
    HW_ETHERNET = 1
};

// The one object between the task layer and the map model: turns the main
// window's discover and read commands into device jobs, their results into
// supplies, ports, lights, positions and property values, and keeps a wall
// keypad's settings in step between its supply record and the keypad
// configuration. Lives on the GUI thread.
class MapBuilder : public QObject
{
    Q_OBJECT

public:
    // The address key of the USB DMX interfaces in job tables.
    static const QString USB_DEVICE_ADDRESS;
    // Uids up to this are lights without a serial number of their own.
    static constexpr quint64 MaxChannelAddressedUid = 9999;
    static constexpr double LightSpacing = 12.0;
    static constexpr int KeypadNetworkWaitMs = 30000;
    // A fixture's primary and node lights together, at most one per channel of a port.
    static constexpr int MaxLightsPerFixture = DataSupply::PortBufferSize;

    MapBuilder();

    void setMapModel(MapModel *model);
    MapModel *getMapModel() const;

    void discoverAndRead(const QList<QString> &categories, int readOption);
    void discoverAndReadHXU(const QList<QString> &addresses, const QList<QString> &categories, HWDeviceType hardware,
                            int readOption);
    void discoverAndReadFixtures(const QList<QString> &addresses, const QList<QString> &categories, int readOption);
    void readDevices(const QList<std::pair<QString, QString>> &devices, const QList<QString> &categories,
                     int readOption);
    void readUSBFixtures(const QList<std::pair<QString, QString>> &fixtures, const QList<QString> &categories,
                         int readOption);

    // Placement of lights.
    Geometry getNextLightPosition(quint64 supplyUid) const;
    // LightPlacement::getLastLightPosition, under the builder's name.
    static Geometry getLastLightPosition(const QList<Light *> &lights, bool rightmost);
    void removedLight(quint64 supplyUid, const Geometry &geometry);
    void insertedLight(quint64 supplyUid, const Geometry &geometry);

    static void setLightProperty(Light *light, const QString &name, const QString &value);
    // The values one property write asks of network devices (supply address
    // -> serial texts); their read-back is compared with them.
    void expectWrittenValues(const QHash<QString, QList<QString>> &devices, const QHash<QString, QString> &properties);
    // A value of such a write that was not sent: nothing to compare.
    void withdrawWrittenValue(const QString &serialNumber, const QString &property);
    // A supply's name or universe write went out (key ReportedValues::name()
    // or universe()): its discovery reply confirms it, else the model holds
    // again what the device last said.
    void identityWritten(const QString &address, const QString &key, const QString &value);

    // Keypad mirroring.
    void getKeypadSettings(DataSupply *supply);
    void setKeypadSettings(DataSupply *supply);

public slots:
    void handleDeviceReadEnd(const QString &serialNumber, int state);
    void handleDeviceWriteEnd(const QString &serialNumber, int state);
    void handleKeystraConfigurationChanged();

signals:
    void signalMapModelChange(const QString &address);
    void signalToggleLightOutput(bool on);
    void signalWaitTimer(int milliseconds, const QString &text);
    void signalDeviceStateChanged(quint64 uid, int state);
    // A written device reads back another value than the one asked; the
    // model holds the value read. `device` is the device's name.
    void signalWriteNotKept(const QString &device, const QString &property, const QString &asked,
                            const QString &read);
    // A written device's read-back got no answer for the property; the
    // model holds again what the device last said.
    void signalWriteUnanswered(const QString &device, const QString &property, const QString &asked);

private slots:
    void handleDiscoveredHXU(DataSupply *supply);
    void handleDiscoveredHXUPorts(const QString &address, const QMap<quint8, quint8> &ports);
    void handleDiscoveredFixtures(const QString &address, const QList<Light *> &lights);
    void handleDiscoveredUSBFixtures(quint64 interfaceUid, quint8 port, const QList<Light *> &lights);
    void handleQueryResult(const QString &ipAddress, const QString &serialNumber, const QString &propertyName,
                           const QString &propertyValue);
    void handleUSBReadReply(quint64 uid, const QString &propertyName, const QString &propertyValue);
    void handleDiscoveryAnswer(const QString &address, const QString &serialNumber, const QString &universe,
                               const QString &name);
    void mirrorKeypadConfiguration();
    void handleKeypadReply(const QString &address, const QStringList &keys);
    void readBackLater(const QString &address, const QString &serialNumber);
    void readBackIdentity();
    void checkReadBackJobs();
    void handleFirmwareUpdateState(int taskID, VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                   const QStringList &serialNumbers);

private:
    int createJob(const QHash<QString, QList<QString>> &table, int deviceType, int controlType,
                  const QList<QString> &categories, int readOption);
    void dropOtherCopies(DataSupply *supply, const Light *fixture);
    void compareIdentity(DataSupply *supply);
    void reportUnanswered(quint64 serial, bool identity);
    // The light's keys derived from a supply value that no reply gave.
    QStringList applyOutputSettings(DataSupply *supply, Light *light, quint64 deliveredUid) const;
    void adjustNodeLights(Light *primary);
    void handleDeviceEnd(const QString &serialNumber, int state, bool write);
    void readBack();
    Light *primaryLight(quint64 serial);
    // The keypad client, whose replies the builder hears from its first use.
    Comm *keypadClient();

    MapModel *m_mapModel = nullptr;
    NetworkActivity *m_networkActivity = nullptr;
    // Serial number -> uid of its primary light, checked on every use.
    QHash<quint64, quint64> m_primaryBySerial;
    // Written network devices whose values are read back on the next turn.
    QList<std::pair<QString, QString>> m_readBacks;
    // Supply address -> uid whose name or universe is read back next turn.
    QHash<QString, quint64> m_identityReadBacks;
    // Task number of a name and universe read-back -> its supplies.
    QHash<int, QList<quint64>> m_identityJobs;
    WrittenValues m_writtenValues;
    bool m_keypadRepliesHeard = false;
};
