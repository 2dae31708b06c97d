#include "NetworkActivity.h"

#include <QMutexLocker>

NetworkActivity *NetworkActivity::getInstance()
{
    static NetworkActivity *instance = new NetworkActivity;
    return instance;
}

NetworkActivity::NetworkActivity() = default;

int NetworkActivity::createDeviceControlTask(const QHash<QString, QList<QString>> &targets,
                                             DeviceControlTask::DeviceType deviceType,
                                             DeviceControlTask::DeviceControlType controlType,
                                             const QList<QString> &categories, int option,
                                             const QHash<QString, QString> &properties, const QString &filePath)
{
    record(QStringLiteral("createDeviceControlTask"),
           {QVariant::fromValue(targets), QVariant::fromValue(deviceType), QVariant::fromValue(controlType),
            QVariant::fromValue(categories), option, QVariant::fromValue(properties), filePath});
    QMutexLocker lock(&m_mutex);
    return ++m_lastTaskNumber;
}

void NetworkActivity::createLightControlTask()
{
    record(QStringLiteral("createLightControlTask"), {});
}

void NetworkActivity::stopLightControlTask()
{
    record(QStringLiteral("stopLightControlTask"), {});
}

void NetworkActivity::toggleLightOutput(bool on)
{
    record(QStringLiteral("toggleLightOutput"), {on});
    emit signalToggleLightOutput(on);
}

bool NetworkActivity::isTaskInDiscoverState(const QString &address)
{
    record(QStringLiteral("isTaskInDiscoverState"), {address});
    return false;
}

void NetworkActivity::resumeDeviceControl(const QList<QString> &addresses)
{
    record(QStringLiteral("resumeDeviceControl"), {QVariant::fromValue(addresses)});
    emit signalResumeDeviceControl(addresses);
}

QList<NetworkActivity::RecordedCall> NetworkActivity::recordedCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void NetworkActivity::clearRecordedCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

void NetworkActivity::record(const QString &name, const QVariantList &arguments)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append({name, arguments});
}
