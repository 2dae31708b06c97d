#pragma once

#include "DeviceControlTask.h"

#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The firmware dialog's road to the task layer: starts the tasks and relays
// the task layer's firmware reports, plain and with the task number. The
// default one forwards to NetworkActivity; tests install a double that
// records the requests and plays the reports itself.
class FirmwareTaskLayer : public QObject
{
    Q_OBJECT

public:
    explicit FirmwareTaskLayer(QObject *parent = nullptr);

    // The installed layer, else the one over NetworkActivity.
    static FirmwareTaskLayer *instance();
    // Null puts the default back.
    static void setInstance(FirmwareTaskLayer *layer);

    // Returns the new task's number.
    virtual int createDeviceControlTask(const QHash<QString, QList<QString>> &targets,
                                        DeviceControlTask::DeviceType deviceType,
                                        DeviceControlTask::DeviceControlType controlType,
                                        const QList<QString> &parameters, int option,
                                        const QHash<QString, QString> &properties, const QString &deviceInfo);

signals:
    void signalFirmwareUpdateStatus(QString status);
    void signalFirmwareUpdateComplete();
    void signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state, QStringList serialNumbers);
    void signalTaskFirmwareUpdateStatus(int taskID, QString status);
    void signalTaskUpdateFirmwareState(int taskID, VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                       QStringList serialNumbers);
    void signalTaskFirmwareUpdateComplete(int taskID, bool success);
    // Asks every running firmware task to abort.
    void signalCancelFirmwareUpdate();

private:
    void relayTaskLayer();
};
