#pragma once

#include "DeviceControlTask.h"

#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The firmware dialog's road from the task layer: relays its firmware
// reports, plain and with the task number, and the dialog's cancel request.
// The dialog starts its tasks through DeviceTaskLayer. The default one
// relays NetworkActivity; tests install a double that plays the reports.
class FirmwareTaskLayer : public QObject
{
    Q_OBJECT

public:
    explicit FirmwareTaskLayer(QObject *parent = nullptr);

    // The installed layer, else the one over NetworkActivity.
    static FirmwareTaskLayer *instance();
    // Null puts the default back.
    static void setInstance(FirmwareTaskLayer *layer);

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
