#pragma once

#include "DataSupply.h"
#include "DeviceControlTaskTypes.h"
#include "Light.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "firmware/VexaFirmwareUpdateInterface.h"

class DeviceControlBackend;
class QTimer;
class TaskScanEngine;

// One numbered device job (discover, read, write, supply changes, firmware
// update) on a worker thread of its own. The job kinds and device types
// (DeviceControlTaskTypes) are what callers pass to
// NetworkActivity::createDeviceControlTask.
class DeviceControlTask : public QObject, public DeviceControlTaskTypes
{
    Q_OBJECT

public:
    // The table key of the USB DMX interfaces of a CONTROLLER read.
    static const QString USB_DEVICE_KEY;

    // A discovery of all devices; takes the next task number.
    explicit DeviceControlTask(QObject *parent = nullptr);
    DeviceControlTask(const QHash<QString, QList<QString>> &devices, const QString &deviceInfo, DeviceType deviceType,
                      DeviceControlType controlType, const QList<QString> &parameters, int propertyListId,
                      const QHash<QString, QString> &properties);
    ~DeviceControlTask() override;

    int getDeviceControlTaskID() const;
    DeviceControlType getDeviceControlOption() const;
    DeviceType getDeviceType() const;
    QHash<QString, QList<QString>> getDeviceList() const;

    static QString getDeviceControlTypeString(const DeviceControlType &type);
    static QString getDeviceTypeString(const DeviceType &type);
    static DeviceControlType getDeviceControlType(const QString &text);
    static DeviceType getDeviceType(const QString &text);

    // Whether the job answers pause, resume and cancel requests.
    static bool isPausable(DeviceControlType type);

public slots:
    void start();
    // Called from the task layer's thread; the request is handed to the
    // scan engine's thread and confirmed at once.
    void pause(QStringList ipAddressList = QStringList());
    void resume(QStringList ipAddressList = QStringList());
    void pauseTask(int taskID);
    void resumeTask(int taskID);
    // Runs in the task's thread.
    void cancelTask(int taskID);
    void handleCancelFirmwareUpdate();

signals:
    void signalDiscoveredHXU(DataSupply *dataSupply);
    void signalDiscoveredHXUPorts(QString ipAddress, QMap<quint8, quint8> portCount);
    void signalDiscoveredFixtures(QString ipAddress, QList<Light *> fixtures);
    void signalDiscoveredUSBFixtures(quint64 uid, quint8 port, QList<Light *> fixtures);
    void signalReadReply(QString ipAddress, QString serialNumber, QString propertyName, QString propertyValue);
    void signalStart(int taskID, DeviceControlTask::DeviceControlType taskType,
                     DeviceControlTask::DeviceType deviceType);
    void signalLog(int taskID, QString log);
    void signalMetrics(int taskID, int totalDevices, int remainingDevices, int totalProperties,
                       int remainingProperties);
    void signalEnd(int taskID);
    void signalReadDeviceEnd(QString serialNumber);
    void signalWriteDeviceEnd(QString serialNumber);
    // A property write that failed part way: the device may hold the old
    // value, the new one or some of them.
    void signalWriteDeviceUnconfirmed(QString address, QString serialNumber);
    // One property of a network write that was not sent, and why.
    void signalWriteNotSent(QString address, QString serialNumber, QString property, QString value,
                            QString reason);
    void signalReadDevicesStart(int taskID);
    void signalDataSupplyNameChanged(QString address, QString name);
    void signalDataSupplyUniverseChanged(QString address, QString universe);
    void signalDataSupplyIPChanged(QString oldAddress, QString newAddress);
    void signalUSBReadReply(quint64 serialNumber, QString property, QString value);
    void signalPauseConfirmation(int taskID);
    void signalFirmwareUpdateStatus(QString status);
    void signalFirmwareUpdateComplete();
    void signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state, QStringList serialNumbers);
    void signalTaskStatus(int id, QString status);
    void signalUpdateEnd(int id, bool status);

private slots:
    // Passes on to handleDiscoverReply only a reply to one of this task's own
    // discovery requests that comes from the address it names.
    void handleDiscoverReplyFromSender(quint32 seqNum, QString senderIp, QString ipAddress, QString serialNumber,
                                       QString macAddress, QString vexaVersion, QString universe, QString versionString,
                                       QString idString);
    void handleDiscoveryRequestSent(quint32 sequenceNumber);
    void handleLightDiscoveryRequestSent(quint32 sequenceNumber, QString ipAddress);
    void handleDiscoverReply(quint32 seqNum, QString ipAddress, QString serialNumber, QString macAddress,
                             QString vexaVersion, QString universe, QString versionString, QString idString);
    void handleDiscoverPortsReply(quint32 seqNum, QString ip, QMap<quint8, quint8> portTypes);
    void handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                   QString serialNumber, QString deviceName, quint32 locationIndex);
    void handleDiscoverLightsReplyRefused(quint32 sequenceNumber, QString senderIp);
    void handleReadReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                         QString propertyAddress, QString propertyValue);
    void handleReadFailed(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString propertyName,
                          QString propertyAddress, QString propertyValue);
    void handleReadThreadNotStarted(QString ipAddress);
    void handleScanComplete();
    void handleScanComplete(QString id);
    void handleScanFailed();
    void handleLog(QString status);
    void handleMetrics(int totalDevices, int remainingDevices, int totalProperties, int remainingProperties);
    void handleUSBDiscoverReply(QString name, quint64 sn);
    void handleUSBDiscoveryComplete();
    void handleReadDevicesStart();
    void handleFirmwareUpdateCompleted(bool success);
    void handleUSBFixturesDiscovered(quint64 uid, quint8 port, QList<quint64> snList);
    void handleUSBFixturesDiscoveryComplete();

private:
    void connectScanEngine();
    void connectUsb();
    void discover();
    void discoverAndRead();
    void read();
    void write();
    void writeDataSupplyName();
    void writeDataSupplyIPAddress();
    void writeDataSupplyUniverse();
    void firmwareUpdate(const QString &address, const QList<QString> &serialNumbers, const QString &deviceInfo,
                        const QString &firmwareFile);
    void updateUSBProperties(bool fixtures);

    QString fill(const QString &text) const;
    void log(const QString &text);
    void logEnd(bool success);
    void sendStatus(const QString &status);
    void endJob(bool success);
    bool reportRefusedLightReplies();
    bool reportFailedReads();
    void usbFixtureReportArrived();
    // Hands an object made in this thread to the GUI thread.
    void handOver(QObject *object) const;
    bool signalHasReceivers(const QMetaMethod &signal) const;
    void engineCall(void (TaskScanEngine::*call)(const QStringList &), const QStringList &addresses);

    QHash<QString, QList<QString>> m_devices;
    QString m_deviceInfo;
    DeviceType m_deviceType = ALL;
    DeviceControlType m_controlType = DISCOVER;
    QList<QString> m_parameters;
    int m_propertyListId = 0;
    QHash<QString, QString> m_properties;
    QString m_nicIp;
    QString m_nicName;
    QString m_nicSubnet;
    DeviceControlBackend *m_backend = nullptr;
    VexaFirmwareUpdateInterface *m_firmwareUpdater = nullptr;
    // Written in the task's thread, read by the pause and resume slots.
    mutable QMutex m_engineMutex;
    TaskScanEngine *m_scanEngine = nullptr;
    int m_taskId = 0;
    bool m_jobEnded = false;
    // The firmware method was asked to abort: a later cancel asks nothing more.
    bool m_abortAsked = false;
    // The user cancelled the discovery or read: it ends as cancelled, not failed.
    bool m_cancelled = false;
    int m_usbReportsExpected = -1;
    int m_usbReportsSeen = 0;
    QTimer *m_usbSettleTimer = nullptr;
    // Sequence numbers of the discovery requests this task's scan engine
    // sent; used in the task's thread only.
    QSet<quint32> m_discoveryRequests;
    // Light discovery requests of this task's scan engine: number -> the
    // address asked; task's thread only.
    QHash<quint32, QString> m_lightDiscoveryRequests;
    // Supplies asked for their fixtures: refused replies from each, and
    // those that gave an accepted one; task's thread only.
    QHash<QString, int> m_refusedLightReplies;
    QSet<QString> m_lightsAnswered;
    // A read job's devices (address, serial) whose property reads failed,
    // with their count; the read interface reports them from its thread.
    QMutex m_failedReadsMutex;
    QMap<QPair<QString, QString>, int> m_failedReads;
    // Addresses whose scan read thread could not be started; task's thread only.
    QStringList m_unstartedReads;

    static int counter;
};
