#pragma once

#include "DeviceTaskLayer.h"
#include "FirmwareTaskLayer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A task layer for the firmware dialog (install it as both layers): records
// each task request, hands out task numbers and plays the reports a real task would send, in the task
// layer's order (plain form, then numbered form).
class ScriptedTaskLayer : public FirmwareTaskLayer, public DeviceTaskLayer
{
    Q_OBJECT

public:
    struct Request
    {
        QHash<QString, QList<QString>> targets;
        DeviceControlTask::DeviceType deviceType;
        DeviceControlTask::DeviceControlType controlType;
        QList<QString> parameters;
        int option;
        QHash<QString, QString> properties;
        QString deviceInfo;
        int task;
    };

    int createDeviceControlTask(const QHash<QString, QList<QString>> &targets, DeviceControlTask::DeviceType deviceType,
                                DeviceControlTask::DeviceControlType controlType, const QList<QString> &parameters,
                                int option, const QHash<QString, QString> &properties,
                                const QString &deviceInfo) override
    {
        const int task = nextTask++;
        requests.append({targets, deviceType, controlType, parameters, option, properties, deviceInfo, task});
        return task;
    }

    void status(int task, const QString &text)
    {
        emit signalFirmwareUpdateStatus(text);
        emit signalTaskFirmwareUpdateStatus(task, text);
    }
    void start(int task, const QStringList &serials)
    {
        emit signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED, serials);
        emit signalTaskUpdateFirmwareState(task, VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED, serials);
    }
    void finish(int task, const QStringList &serials)
    {
        emit signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED, serials);
        emit signalTaskUpdateFirmwareState(task, VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED, serials);
    }
    // A task that ran to its end.
    void end(int task, bool success)
    {
        emit signalFirmwareUpdateComplete();
        emit signalTaskFirmwareUpdateComplete(task, success);
    }
    // A task dropped from the firmware queue: no plain report at all.
    void drop(int task) { emit signalTaskFirmwareUpdateComplete(task, false); }

    QList<Request> requests;
    int nextTask = 41;
};
