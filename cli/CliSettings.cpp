#include "CliSettings.h"

#include <QSettings>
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

QString CliSettings::machineId(bool *stored)
{
    QSettings settings(ORGANISATION, APPLICATION);
    const QUuid existing(settings.value(KEY_ASSET_MACHINE_ID).toString());
    if (stored)
        *stored = true;
    if (!existing.isNull())
        return existing.toString(QUuid::WithBraces);
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces);
    settings.setValue(KEY_ASSET_MACHINE_ID, id);
    settings.sync();
    if (settings.status() != QSettings::NoError && stored)
        *stored = false;
    return id;
}
