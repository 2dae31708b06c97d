/*
 * Each override first appends its name and arguments to one list and only then calls the base
 * class, passing any result back unchanged, so a request is on record whatever the base does with
 * it. The list can be read whole through calls() or cut down to the device jobs through jobs(),
 * and clear() starts a new count. It has no lock, so requests and reads have to come from one
 * thread.
 */
#pragma once

// A task layer that notes every request (name and arguments, in call order)
// and hands it on to the real one: install with DeviceTaskLayer::setInstance.

#include "DeviceTaskLayer.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantList>

class RecordingTaskLayer : public DeviceTaskLayer
{
public:
    using Call = QPair<QString, QVariantList>;

    int createDeviceControlTask(const QHash<QString, QList<QString>> &targets,
                                DeviceControlTaskTypes::DeviceType deviceType,
                                DeviceControlTaskTypes::DeviceControlType controlType, const QList<QString> &categories,
                                int option, const QHash<QString, QString> &properties, const QString &filePath) override
    {
        // A value's place in the list is its place in the parameter list: 0 targets, 4 option, 6
        // file path. The hashes are stored as their own types, so they are read back with
        // value<T>() of exactly that type.
        m_calls.append(
            {QStringLiteral("createDeviceControlTask"),
             {QVariant::fromValue(targets), QVariant::fromValue(deviceType), QVariant::fromValue(controlType),
              QVariant::fromValue(categories), option, QVariant::fromValue(properties), filePath}});
        return DeviceTaskLayer::createDeviceControlTask(targets, deviceType, controlType, categories, option,
                                                        properties, filePath);
    }
    void resumeDeviceControl(const QList<QString> &addresses) override
    {
        m_calls.append({QStringLiteral("resumeDeviceControl"), {QVariant::fromValue(addresses)}});
        DeviceTaskLayer::resumeDeviceControl(addresses);
    }
    bool isTaskInDiscoverState(const QString &address) override
    {
        m_calls.append({QStringLiteral("isTaskInDiscoverState"), {address}});
        return DeviceTaskLayer::isTaskInDiscoverState(address);
    }
    void createLightControlTask() override
    {
        m_calls.append({QStringLiteral("createLightControlTask"), {}});
        DeviceTaskLayer::createLightControlTask();
    }
    void stopLightControlTask() override
    {
        m_calls.append({QStringLiteral("stopLightControlTask"), {}});
        DeviceTaskLayer::stopLightControlTask();
    }
    void toggleLightOutput(bool on) override
    {
        m_calls.append({QStringLiteral("toggleLightOutput"), {on}});
        DeviceTaskLayer::toggleLightOutput(on);
    }

    // Returns a copy, so requests made later do not show up in a list already fetched.
    QList<Call> calls() const { return m_calls; }
    // The device jobs asked for, their arguments in the call's order.
    QList<QVariantList> jobs() const
    {
        QList<QVariantList> out;
        for (const Call &call : m_calls) {
            // The literal has to match the one in the override above letter for letter; otherwise
            // jobs() quietly returns an empty list.
            if (call.first == QLatin1String("createDeviceControlTask"))
                out.append(call.second);
        }
        return out;
    }
    void clear() { m_calls.clear(); }

private:
    QList<Call> m_calls;
};
