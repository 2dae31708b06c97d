/*
 * Opens the per-user settings under the names held by QCoreApplication, read anew at each call, so
 * the program has to set them before the first setting is used.
 */
#include "dictionary/SettingsStore.h"

#include <QCoreApplication>
#include <QSettings>

const QString SettingsStore::ORGANISATION = QStringLiteral("Orvane");

QString SettingsStore::organisation()
{
    const QString name = QCoreApplication::organizationName();
    return name.isEmpty() ? ORGANISATION : name;
}

QString SettingsStore::application()
{
    return QCoreApplication::applicationName();
}

std::unique_ptr<QSettings> SettingsStore::open()
{
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope, organisation(), application());
}
