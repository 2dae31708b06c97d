#pragma once

#include "FirmwareUpdateDialog.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class DataSupply;
class Light;
class MapModel;
class QWidget;

// The Settings page's road into a firmware update: the image file chooser
// with its suffix check, the dialog for the selection, and the device states
// the page reports once the finished dialog is closed.
class FirmwareUpdateLauncher
{
public:
    // Accepted image suffixes, compared without regard to case.
    static const QStringList FIRMWARE_FILE_SUFFIXES;
    // The state the device tree shows a device available again with.
    static constexpr int DEVICE_AVAILABLE = 2;

    static bool isFirmwareFile(const QString &path);
    // Asks for the image file; empty when cancelled, or when the name has no
    // accepted suffix or the file is larger than any image (the refusal box
    // is shown then).
    static QString chooseFirmwareFile(QWidget *parent);
    // The dialog for the selection, a child of parent: the supplies when any
    // are selected (one task each), else the lights (one task per supply they
    // are behind). Null when there is nothing to update.
    static FirmwareUpdateDialog *createDialog(const QString &filePath, const QSet<DataSupply *> &supplies,
                                              const QSet<Light *> &lights, MapModel *model, QWidget *parent);
    // The lights grouped by their supply's address, in set order; a light
    // whose supply the model does not hold is logged and left out.
    static QList<FirmwareUpdateDialog::LightTarget> lightTargets(const QSet<Light *> &lights, MapModel *model);
    // Key and state per device for the device tree: supplies by serial
    // number first, then lights by uid.
    static QList<QPair<quint64, int>> finishedDeviceStates(const QSet<DataSupply *> &supplies,
                                                            const QSet<Light *> &lights);
};
