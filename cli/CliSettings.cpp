/*
 * Reads the CLI's settings from the QSettings store and keeps the gateway's machine id there. The
 * getters open the store anew on every call and hold no value between calls. machineId() is the
 * one function here that writes: when it finds no usable id it makes one and passes it to
 * storeValue(), which edits a copy of the settings file in a temporary folder and hands the
 * finished bytes to CheckedSave.
 */
#include "CliSettings.h"

#include "dictionary/CheckedSave.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

QString CliSettings::setOpcodeSecret()
{
    QSettings settings(ORGANISATION, APPLICATION);
    return settings.value(KEY_SETOPCODE_SECRET, DEFAULT_SETOPCODE_SECRET).toString();
}

namespace {

QString readText(const QString &key, const QString &defaultValue = QString())
{
    QSettings settings(CliSettings::ORGANISATION, CliSettings::APPLICATION);
    // The default stands in only for a missing key; a key stored with an empty value reads as
    // empty.
    return settings.value(key, defaultValue).toString();
}

} // namespace

QString CliSettings::assetBaseUrl()
{
    return readText(KEY_ASSET_BASE_URL, DEFAULT_ASSET_BASE_URL);
}

QString CliSettings::assetClientId()
{
    return readText(KEY_ASSET_CLIENT_ID);
}

QString CliSettings::assetClientSecret()
{
    return readText(KEY_ASSET_CLIENT_SECRET);
}

QString CliSettings::assetCaFile()
{
    return readText(KEY_ASSET_CA_FILE);
}

namespace {

// Stores one value in the settings file through a staged copy, so that the
// file is replaced only by a checked save: on a full disk the earlier file
// stays as it was.
bool storeValue(const QString &path, const QString &key, const QString &value, QString *error)
{
    QTemporaryDir stage;
    if (!stage.isValid()) {
        *error = stage.errorString();
        return false;
    }
    const QString staged = stage.filePath(QStringLiteral("settings.conf"));
    // The copy brings over the other keys, which would be lost if the new file held just this one.
    // With no file yet, the stage starts empty.
    if (QFileInfo::exists(path) && !QFile::copy(path, staged)) {
        *error = QStringLiteral("the settings could not be staged for the write");
        return false;
    }
    {
        QSettings settings(staged, QSettings::IniFormat);
        settings.setValue(key, value);
        // QSettings defers its writing, so status() tells nothing about the disk until sync() has
        // run.
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            *error = QStringLiteral("the settings could not be staged for the write");
            return false;
        }
    }
    QFile stagedFile(staged);
    if (!stagedFile.open(QIODevice::ReadOnly)) {
        *error = stagedFile.errorString();
        return false;
    }
    const QByteArray content = stagedFile.readAll();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("its folder cannot be made");
        return false;
    }
    return CheckedSave::write(path, content, error);
}

} // namespace

QString CliSettings::machineId(bool *stored)
{
    QSettings settings(ORGANISATION, APPLICATION);
    // Text that is no UUID parses to a null QUuid, so it is replaced in the same way as a missing
    // id.
    const QUuid existing(settings.value(KEY_ASSET_MACHINE_ID).toString());
    if (stored)
        *stored = true;
    if (!existing.isNull())
        return existing.toString(QUuid::WithBraces);
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces);
    QString error;
    const bool written = storeValue(settings.fileName(), KEY_ASSET_MACHINE_ID, id, &error);
    if (!written)
        qWarning().noquote() << QStringLiteral("The machine id could not be stored in the settings file %1 (%2); "
                                               "the file is left as it was.")
                                    .arg(settings.fileName(), error);
    if (stored)
        *stored = written;
    return id;
}
