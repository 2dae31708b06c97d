#include "FirmwareTaskLayer.h"

#include "NetworkActivity.h"

namespace {
FirmwareTaskLayer *s_installed = nullptr;
} // namespace

FirmwareTaskLayer::FirmwareTaskLayer(QObject *parent)
    : QObject(parent)
{
}

FirmwareTaskLayer *FirmwareTaskLayer::instance()
{
    if (s_installed)
        return s_installed;
    static FirmwareTaskLayer *relay = [] {
        auto *layer = new FirmwareTaskLayer;
        layer->relayTaskLayer();
        return layer;
    }();
    return relay;
}

void FirmwareTaskLayer::setInstance(FirmwareTaskLayer *layer)
{
    s_installed = layer;
}

void FirmwareTaskLayer::relayTaskLayer()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    connect(activity, &NetworkActivity::signalFirmwareUpdateStatus, this, &FirmwareTaskLayer::signalFirmwareUpdateStatus);
    connect(activity, &NetworkActivity::signalFirmwareUpdateComplete, this,
            &FirmwareTaskLayer::signalFirmwareUpdateComplete);
    connect(activity, &NetworkActivity::signalUpdateFirmwareState, this, &FirmwareTaskLayer::signalUpdateFirmwareState);
    connect(activity, &NetworkActivity::signalTaskFirmwareUpdateStatus, this,
            &FirmwareTaskLayer::signalTaskFirmwareUpdateStatus);
    connect(activity, &NetworkActivity::signalTaskUpdateFirmwareState, this,
            &FirmwareTaskLayer::signalTaskUpdateFirmwareState);
    connect(activity, &NetworkActivity::signalTaskFirmwareUpdateComplete, this,
            &FirmwareTaskLayer::signalTaskFirmwareUpdateComplete);
    connect(this, &FirmwareTaskLayer::signalCancelFirmwareUpdate, activity,
            &NetworkActivity::signalCancelFirmwareUpdate);
}
