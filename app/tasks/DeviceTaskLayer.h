#pragma once

#include "DeviceControlTaskTypes.h"

#include <QHash>
#include <QList>
#include <QString>

// The road of the window, the pages and the map builder to the task layer:
// the device jobs, the light-output task and the question whether a
// discovery runs on an address. The default one forwards to NetworkActivity;
// tests install a double (one that records and forwards, for instance).
class DeviceTaskLayer
{
public:
    virtual ~DeviceTaskLayer() = default;

    // The installed layer, else the one over NetworkActivity.
    static DeviceTaskLayer *instance();
    // Not owned; null puts the default back.
    static void setInstance(DeviceTaskLayer *layer);

    // Returns the new task's number.
    virtual int createDeviceControlTask(const QHash<QString, QList<QString>> &targets,
                                        DeviceControlTaskTypes::DeviceType deviceType,
                                        DeviceControlTaskTypes::DeviceControlType controlType,
                                        const QList<QString> &categories, int option,
                                        const QHash<QString, QString> &properties, const QString &filePath);
    virtual void resumeDeviceControl(const QList<QString> &addresses);
    virtual bool isTaskInDiscoverState(const QString &address);
    virtual void createLightControlTask();
    virtual void stopLightControlTask();
    virtual void toggleLightOutput(bool on);
};
