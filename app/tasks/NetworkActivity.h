#pragma once

#include "DataSupply.h"
#include "Light.h"

#include "DeviceControlTask.h"
#include "LightControlTask.h"

class DeviceControlBackend;

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QThread;

// The process-wide task layer: creates the numbered device jobs and the
// light-output task, admits, pauses, resumes and cancels them, and relays
// their results to the GUI thread. Lives in the GUI thread; every operation
// is called there.
//
// Admission: a task with target addresses, and every supply name, address or
// universe write, starts at once; a broadcast task (empty device table) runs
// only when no other broadcast task runs, the waiting ones one after another,
// oldest first; at most five firmware updates run, and waiting ones start, up
// to five, once every running one has ended. A failed update drops the queue,
// and each dropped task is reported as a failed one.
class NetworkActivity : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAX_FIRMWARE_UPDATES = 5;

    static NetworkActivity *getInstance();

    // Returns the new task's number.
    int createDeviceControlTask(const QHash<QString, QList<QString>> &targets, DeviceControlTask::DeviceType deviceType,
                                DeviceControlTask::DeviceControlType controlType, const QList<QString> &categories,
                                int option, const QHash<QString, QString> &properties, const QString &filePath);
    void createLightControlTask();
    // Stops the light-output task's thread and waits for it; no frame is
    // sent once it returns.
    void stopLightControlTask();
    void toggleLightOutput(bool on);
    // At the program's end: stops the light-output task and cancels every
    // device job, ending their threads. False when a job's thread has not
    // ended within `waitMs`; it is then left running.
    bool endTasks(int waitMs);
    bool isTaskInDiscoverState(const QString &address);

    void pauseTask(int taskID);
    void resumeTask(int taskID);
    void cancelTask(int taskID);
    int getBroadcastTaskCount() const;
    void pauseDeviceControl(const QList<QString> &addresses);

    // The tasks the layer paused, and whether a task's thread runs.
    QList<int> pausedTaskIds() const;
    bool isTaskRunning(int taskID) const;
    // Whether any device job is held, running or waiting.
    bool hasDeviceControlTasks() const { return !m_targetedTasks.isEmpty() || !m_broadcastTasks.isEmpty(); }

public slots:
    void resumeDeviceControl(const QList<QString> &addresses = QList<QString>());
    void handleNICChange();

signals:
    void signalDiscoveredHXU(DataSupply *hxu);
    void signalDiscoveredHXUPorts(QString ipAddress, QMap<quint8, quint8> portCount);
    void signalDiscoveredFixtures(QString ipAddress, QList<Light *> fixtures);
    void signalDiscoveredUSBFixtures(quint64 uid, quint8 port, QList<Light *> fixtures);
    void signalReadReply(QString ipAddress, QString serialNumber, QString propertyName, QString propertyValue);
    // What a device's discovery reply says of its name and universe, also
    // after the job that asked has ended.
    void signalDiscoveryAnswer(QString ipAddress, QString serialNumber, QString universe, QString name);
    void signalDeviceControlTaskStart(int taskID, DeviceControlTask::DeviceControlType taskType,
                                      DeviceControlTask::DeviceType deviceType);
    void signalLog(int taskID, QString log);
    void signalTaskMetrics(int taskID, int totalDevices, int remainingDevices, int totalProperties,
                           int remainingProperties);
    void signalPauseDeviceControl(const QList<QString> &addresses);
    void signalPauseTask(int taskID);
    void signalResumeDeviceControl(const QList<QString> &addresses);
    void signalResumeTask(int taskID);
    void signalCancelTask(int taskID);
    void signalDeviceReadEnd(const QString &serialNumber, int state);
    void signalDeviceWriteEnd(const QString &serialNumber, int state);
    void signalDeviceWriteUnconfirmed(const QString &address, const QString &serialNumber);
    void signalDeviceWriteNotSent(const QString &address, const QString &serialNumber, const QString &property,
                                  const QString &value, const QString &reason);
    void signalDeviceControlTaskEnded();
    void signalDataSupplyNameChanged(const QString &address, const QString &name);
    void signalDataSupplyUniverseChanged(const QString &address, const QString &universe);
    void signalDataSupplyIPChanged(const QString &oldAddress, const QString &newAddress);
    void signalPropertiesChangedCompleted();
    void signalUSBReadReply(quint64 serialNumber, QString property, QString value);
    void signalFirmwareUpdateStatus(QString status);
    void signalFirmwareUpdateComplete();
    void signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state, QStringList serialNumbers);
    void signalCancelFirmwareUpdate();
    // The same firmware reports with the number of the task they come from,
    // each emitted right after its plain form. A task dropped from the
    // firmware queue reports signalTaskFirmwareUpdateComplete(id, false).
    void signalTaskFirmwareUpdateStatus(int taskID, QString status);
    void signalTaskUpdateFirmwareState(int taskID, VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                       QStringList serialNumbers);
    void signalTaskFirmwareUpdateComplete(int taskID, bool success);
    void signalTaskStatus(int taskNumber, const QString &status);

    void signalLightControlTaskStart(LightControlTask::LightControlType taskType, QStringList ipAddressList);
    void signalPauseLightControl(const QList<QString> &addresses);
    void signalResumeLightControl(const QList<QString> &addresses);
    void signalToggleLightOutput(bool on);
    void forwardActivePageIndex(int pageIndex);
    void forwardOutputInterfaceForLightOutput(const QList<LightControlTask::OutputInterface> &targets);
    void forwardSelectedFixturesForLightOutput(const QList<quint64> &fixtures);
    void forwardDeselectedFixturesForLightOutput(const QHash<QString, QList<quint64>> &fixtures);
    void forwardFrameDataForLightOutput(QByteArray lightData);
    void forwardSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData);
    void forwardSendBufferByUSBPortIndex(quint64 serialNumber, int port, QByteArray dmxData);
    // One tick's port-out frames in one hand-over.
    void forwardSendPortOutFrames(QList<VexaLightDataInterface::PortOutFrame> frames);

private slots:
    void stopDeviceControlTask(int taskID);
    void handleSignalReadDeviceEnd(QString serialNumber);
    void handleSignalWriteDeviceEnd(QString serialNumber);
    void handleReadingStarted(int deviceControlTaskId);
    void handleSignalPauseConfirmation(int id);
    bool isIPListInConfict(const QStringList &ipList) const;
    void handleFirmwareUpdateTaks(int taskID, bool isSuccess);
    void handleSelectedDataSupplysChanged(DataSupply *selectedDataSupplys);
    void handleUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                   QStringList serialNumberList);

private:
    NetworkActivity();
    void startDeviceControlTaskThread(DeviceControlTask *task);
    void startLightControlTaskThread(LightControlTask *task);
    // Ends a task the layer holds: no more requests reach it, its thread
    // quits and the task goes with it.
    void releaseTask(DeviceControlTask *task);
    static bool isTargeted(const QHash<QString, QList<QString>> &targets,
                           DeviceControlTask::DeviceControlType controlType);

    QMap<int, DeviceControlTask *> m_broadcastTasks;
    QHash<int, DeviceControlTask *> m_targetedTasks;
    QHash<int, QThread *> m_lightTaskThreads;
    QHash<int, QThread *> m_taskThreads;
    QHash<int, bool> m_discoverStates;
    QMap<int, QStringList> m_taskAddressLists;
    QMap<int, QStringList> m_pausedTasks;
    // Index of m_taskAddressLists: the tasks that list each address.
    QHash<QString, QList<int>> m_addressTasks;
    QList<int> m_firmwareUpdateQueue;
    LightControlTask *m_lightTask = nullptr;
    // The backend whose late read replies are relayed as read replies.
    QPointer<DeviceControlBackend> m_lateReplies;

    static int s_firmwareUpdateThreadCounter;
};
