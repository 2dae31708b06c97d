/*
 * Sends each request on to the NetworkActivity singleton, unless another layer has been installed
 * to take the calls in its place. The receiver is picked at each instance() call, so a pointer
 * that a caller keeps does not follow a later setInstance().
 */
#include "DeviceTaskLayer.h"

#include "NetworkActivity.h"

namespace {
DeviceTaskLayer *s_installedLayer = nullptr;
} // namespace

DeviceTaskLayer *DeviceTaskLayer::instance()
{
    if (s_installedLayer)
        return s_installedLayer;
    // Built by the first call that finds no layer installed and kept until the program ends.
    static DeviceTaskLayer forwarder;
    return &forwarder;
}

void DeviceTaskLayer::setInstance(DeviceTaskLayer *layer)
{
    // Stored without a lock. Put null back before the installed layer is destroyed, or instance()
    // would return a dangling pointer.
    s_installedLayer = layer;
}

int DeviceTaskLayer::createDeviceControlTask(const QHash<QString, QList<QString>> &targets,
                                             DeviceControlTaskTypes::DeviceType deviceType,
                                             DeviceControlTaskTypes::DeviceControlType controlType,
                                             const QList<QString> &categories, int option,
                                             const QHash<QString, QString> &properties, const QString &filePath)
{
    return NetworkActivity::getInstance()->createDeviceControlTask(targets, deviceType, controlType, categories, option,
                                                                   properties, filePath);
}

void DeviceTaskLayer::resumeDeviceControl(const QList<QString> &addresses)
{
    NetworkActivity::getInstance()->resumeDeviceControl(addresses);
}

bool DeviceTaskLayer::isTaskInDiscoverState(const QString &address)
{
    return NetworkActivity::getInstance()->isTaskInDiscoverState(address);
}

void DeviceTaskLayer::createLightControlTask()
{
    NetworkActivity::getInstance()->createLightControlTask();
}

void DeviceTaskLayer::stopLightControlTask()
{
    NetworkActivity::getInstance()->stopLightControlTask();
}

void DeviceTaskLayer::toggleLightOutput(bool on)
{
    NetworkActivity::getInstance()->toggleLightOutput(on);
}
