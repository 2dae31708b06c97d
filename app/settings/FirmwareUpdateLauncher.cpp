#include "FirmwareUpdateLauncher.h"

#include "DataSupply.h"
#include "DialogSeam.h"
#include "Light.h"
#include "MapModel.h"
#include "UserSettings.h"
#include "dictionary/GuardedFileRead.h"
#include "dictionary/PropertyNames.h"
#include "firmware/FirmwareImageFile.h"

#include <QDebug>
#include <QFileInfo>

const QStringList FirmwareUpdateLauncher::FIRMWARE_FILE_SUFFIXES{QStringLiteral(".uu"), QStringLiteral(".hex"),
                                                                 QStringLiteral(".bin")};

bool FirmwareUpdateLauncher::isFirmwareFile(const QString &path)
{
    for (const QString &suffix : FIRMWARE_FILE_SUFFIXES) {
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString FirmwareUpdateLauncher::chooseFirmwareFile(QWidget *parent)
{
    const QString folder = UserSettings(nullptr).getDefaultDirectory();
    const QString path = DialogSeam::file(
        {DialogSeam::FileDialog::OpenFile, parent, QStringLiteral("Select firmware file"), folder, QString()});
    if (path.isEmpty())
        return QString();
    if (!isFirmwareFile(path)) {
        DialogSeam::message({QMessageBox::Critical, parent, QStringLiteral("Firmware Update failed"),
                             QStringLiteral("Incorrect file type provided."), QMessageBox::Ok, QMessageBox::NoButton});
        return QString();
    }
    if (QFileInfo(path).size() > FirmwareImageFile::MAX_BYTES) {
        DialogSeam::message({QMessageBox::Critical, parent, QStringLiteral("Firmware Update failed"),
                             QStringLiteral("The file is larger than %1, more than any device takes.")
                                 .arg(GuardedFileRead::sizeText(FirmwareImageFile::MAX_BYTES)),
                             QMessageBox::Ok, QMessageBox::NoButton});
        return QString();
    }
    return path;
}

FirmwareUpdateDialog *FirmwareUpdateLauncher::createDialog(const QString &filePath,
                                                           const QSet<DataSupply *> &supplies,
                                                           const QSet<Light *> &lights, MapModel *model,
                                                           QWidget *parent)
{
    if (!supplies.isEmpty())
        return new FirmwareUpdateDialog(QList<DataSupply *>(supplies.cbegin(), supplies.cend()), filePath, parent);
    const QList<FirmwareUpdateDialog::LightTarget> targets = lightTargets(lights, model);
    if (targets.isEmpty())
        return nullptr;
    return new FirmwareUpdateDialog(targets, filePath, parent);
}

QList<FirmwareUpdateDialog::LightTarget> FirmwareUpdateLauncher::lightTargets(const QSet<Light *> &lights,
                                                                              MapModel *model)
{
    QList<FirmwareUpdateDialog::LightTarget> targets;
    QHash<quint64, int> bySupply; // supply uid to index in targets
    for (Light *light : lights) {
        if (!light)
            continue;
        DataSupply *supply = model ? model->getDataSupply(light->DataSupplyUID()) : nullptr;
        if (!supply) {
            qWarning().noquote() << QStringLiteral("Firmware update: no supply %1 for light %2; light left out.")
                                        .arg(light->DataSupplyUID())
                                        .arg(light->getSerialNumberString());
            continue;
        }
        auto found = bySupply.constFind(supply->uid());
        if (found == bySupply.constEnd()) {
            found = bySupply.insert(supply->uid(), int(targets.size()));
            targets.append({supply->getIPAddress(), {}, light->getProperty(PROPERTY_DEVICE_INFO)});
        }
        targets[found.value()].serialNumbers.append(light->getSerialNumberString());
    }
    return targets;
}

QList<QPair<quint64, int>> FirmwareUpdateLauncher::finishedDeviceStates(const QSet<DataSupply *> &supplies,
                                                                        const QSet<Light *> &lights)
{
    QList<QPair<quint64, int>> states;
    for (DataSupply *supply : supplies) {
        if (supply)
            states.append({supply->getSerialNumber(), DEVICE_AVAILABLE});
    }
    for (Light *light : lights) {
        if (light)
            states.append({light->uid(), DEVICE_AVAILABLE});
    }
    return states;
}
