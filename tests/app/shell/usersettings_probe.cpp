// Writes every user preference through UserSettings (the values of the
// independent check) or, with "defaults", prints the getters of a fresh store
// as JSON. Runs in the XDG_CONFIG_HOME it is given.
#include "AppVersion.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

// With "defaults" the program only reads and prints; with another argument or none it writes. Both
// ways print the store's file name, so the caller can find the file.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppVersion::applyApplicationIdentity();
    const QStringList args = app.arguments();
    // Made after the identity is applied, because Qt forms the store's path from the organisation
    // and application names.
    UserSettings settings;
    // value(1) gives an empty string when there is no argument, so the write path is taken without
    // an index check.
    if (args.value(1) == QLatin1String("defaults")) {
        const QJsonObject values{{"limitedBroadcastMode", settings.limitedBroadcastMode()},
                                 {"getDiscoverReadAtStartup", settings.getDiscoverReadAtStartup()},
                                 {"getQueryStartupBehavior", settings.getQueryStartupBehavior()},
                                 {"getLogFileDirectory", settings.getLogFileDirectory()},
                                 {"getLogFileCountMaximum", settings.getLogFileCountMaximum()},
                                 {"getKeepAllLogFiles", settings.getKeepAllLogFiles()},
                                 {"getEthernetSortingRole", settings.getEthernetSortingRole()},
                                 {"getFixtureSortingRole", settings.getFixtureSortingRole()},
                                 {"getSortAscending", settings.getSortAscending()},
                                 {"getDefaultDirectory", settings.getDefaultDirectory()},
                                 {"fileName", settings.fileName()}};
        QTextStream(stdout) << QJsonDocument(values).toJson(QJsonDocument::Compact) << '\n';
        return 0;
    }
    // These values differ from the defaults, for example 7 against 1 and 266 against 265, so a
    // value that was not written can be told apart.
    settings.setLimitedBroadcastMode(false);
    settings.setDiscoverReadAtStartup(true);
    settings.setQueryStartupBehavior(false);
    settings.setLogFileDirectory(QStringLiteral("/var/tmp/lumaset"));
    settings.setLogFileCountMaximum(7);
    settings.setKeepAllLogFiles(true);
    settings.setEthernetSortingRole(266);
    settings.setFixtureSoringRole(268);
    settings.setSortAscending(false);
    settings.setDefaultDirectory(QStringLiteral("/srv/maps"));
    // sync() writes the file before its name is printed and brings status() up to date for the
    // exit code: 0 on success, 1 if the store reported an error.
    settings.sync();
    QTextStream(stdout) << settings.fileName() << '\n';
    return settings.status() == QSettings::NoError ? 0 : 1;
}
