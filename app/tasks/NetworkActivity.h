#pragma once

#include "DeviceControlTask.h"
#include "LightControlTask.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The process-wide task layer: creates the numbered device jobs and the
// light-output task and relays their results to the GUI thread.
//
// For now it starts no job: every request is recorded (name and arguments,
// in call order) and answered with the next task number, so that the main
// window's commands can be checked against what they ask for.
class NetworkActivity : public QObject
{
    Q_OBJECT

public:
    using RecordedCall = QPair<QString, QVariantList>;

    static NetworkActivity *getInstance();

    int createDeviceControlTask(const QHash<QString, QList<QString>> &targets, DeviceControlTask::DeviceType deviceType,
                                DeviceControlTask::DeviceControlType controlType, const QList<QString> &categories,
                                int option, const QHash<QString, QString> &properties, const QString &filePath);
    void createLightControlTask();
    // Stops the light-output task's thread and waits for it; no frame is
    // sent once it returns.
    void stopLightControlTask();
    void toggleLightOutput(bool on);
    bool isTaskInDiscoverState(const QString &address);

    QList<RecordedCall> recordedCalls() const;
    void clearRecordedCalls();

public slots:
    void resumeDeviceControl(const QList<QString> &addresses);

signals:
    void signalPauseDeviceControl(const QList<QString> &addresses);
    void signalResumeDeviceControl(const QList<QString> &addresses);
    void signalPauseLightControl(const QList<QString> &addresses);
    void signalResumeLightControl(const QList<QString> &addresses);
    void signalToggleLightOutput(bool on);
    void forwardActivePageIndex(int pageIndex);
    void forwardOutputInterfaceForLightOutput(const QList<LightControlTask::OutputInterface> &targets);
    void forwardSelectedFixturesForLightOutput(const QList<quint64> &fixtures);
    void forwardDeselectedFixturesForLightOutput(const QHash<QString, QList<quint64>> &fixtures);
    void signalDeviceControlTaskEnded();
    void signalDataSupplyNameChanged(const QString &address, const QString &name);
    void signalDataSupplyUniverseChanged(const QString &address, const QString &universe);
    void signalDataSupplyIPChanged(const QString &oldAddress, const QString &newAddress);
    void signalPropertiesChangedCompleted();
    void signalTaskStatus(int taskNumber, const QString &status);
    void signalDeviceReadEnd(const QString &serialNumber, int state);
    void signalDeviceWriteEnd(const QString &serialNumber, int state);

private:
    NetworkActivity();
    void record(const QString &name, const QVariantList &arguments);

    mutable QMutex m_mutex;
    QList<RecordedCall> m_calls;
    int m_lastTaskNumber = 0;
};
