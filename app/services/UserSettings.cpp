#include "UserSettings.h"

#include <QDir>

namespace {
const QString NETWORK_LIMITED_BROADCAST = QStringLiteral("network/limited_broadcast_mode");
const QString GROUP_STARTUP = QStringLiteral("startup_behavior");
const QString GROUP_LOG_FILES = QStringLiteral("log_files");
const QString GROUP_SORTING = QStringLiteral("sorting_defaults");

constexpr int DEFAULT_ETHERNET_ROLE = 265; // IP address
constexpr int DEFAULT_FIXTURE_ROLE = 267; // DMX address

QString homeFolder()
{
    return QDir(QDir::homePath()).absolutePath();
}
} // namespace

namespace UserSettingsKeys {
const QString LIMITED_BROADCAST_MODE = NETWORK_LIMITED_BROADCAST;
const QString DISCOVER_READ_AT_STARTUP = GROUP_STARTUP + QStringLiteral("/discover_read_at_startup");
const QString QUERY_STARTUP_BEHAVIOR = GROUP_STARTUP + QStringLiteral("/query_startup_behavor");
const QString LOG_DIRECTORY_PATH = GROUP_LOG_FILES + QStringLiteral("/log_directory_path");
const QString MAX_LOG_FILES = GROUP_LOG_FILES + QStringLiteral("/max_log_files");
const QString KEEP_ALL_LOG_FILES = GROUP_LOG_FILES + QStringLiteral("/keep_all_log_files");
const QString ETHERNET_ROLE = GROUP_SORTING + QStringLiteral("/ethernet_role");
const QString FIXTURE_ROLE = GROUP_SORTING + QStringLiteral("/fixture_role");
const QString ASCENDING_ORDER = GROUP_SORTING + QStringLiteral("/ascending_order");
const QString DEFAULT_FOLDER = QStringLiteral("default_folder");
} // namespace UserSettingsKeys

using namespace UserSettingsKeys;

UserSettings::UserSettings(QObject *parent)
    : QSettings(parent)
{
}

bool UserSettings::limitedBroadcastMode() const
{
    return value(LIMITED_BROADCAST_MODE, true).toBool();
}

void UserSettings::setLimitedBroadcastMode(bool limited)
{
    setValue(LIMITED_BROADCAST_MODE, limited);
}

bool UserSettings::getDiscoverReadAtStartup() const
{
    return value(DISCOVER_READ_AT_STARTUP, false).toBool();
}

void UserSettings::setDiscoverReadAtStartup(bool discover)
{
    setValue(DISCOVER_READ_AT_STARTUP, discover);
}

bool UserSettings::getQueryStartupBehavior() const
{
    return value(QUERY_STARTUP_BEHAVIOR, true).toBool();
}

void UserSettings::setQueryStartupBehavior(bool query)
{
    setValue(QUERY_STARTUP_BEHAVIOR, query);
}

QString UserSettings::getLogFileDirectory() const
{
    return value(LOG_DIRECTORY_PATH, homeFolder()).toString();
}

void UserSettings::setLogFileDirectory(const QString &directory)
{
    setValue(LOG_DIRECTORY_PATH, directory);
}

int UserSettings::getLogFileCountMaximum() const
{
    return value(MAX_LOG_FILES, 1).toInt();
}

void UserSettings::setLogFileCountMaximum(int maximum)
{
    setValue(MAX_LOG_FILES, maximum);
}

bool UserSettings::getKeepAllLogFiles() const
{
    return value(KEEP_ALL_LOG_FILES, false).toBool();
}

void UserSettings::setKeepAllLogFiles(bool keepAll)
{
    setValue(KEEP_ALL_LOG_FILES, keepAll);
}

int UserSettings::getEthernetSortingRole() const
{
    return value(ETHERNET_ROLE, DEFAULT_ETHERNET_ROLE).toInt();
}

void UserSettings::setEthernetSortingRole(int role)
{
    setValue(ETHERNET_ROLE, role);
}

int UserSettings::getFixtureSortingRole() const
{
    return value(FIXTURE_ROLE, DEFAULT_FIXTURE_ROLE).toInt();
}

void UserSettings::setFixtureSoringRole(int role)
{
    setValue(FIXTURE_ROLE, role);
}

bool UserSettings::getSortAscending() const
{
    return value(ASCENDING_ORDER, true).toBool();
}

void UserSettings::setSortAscending(bool ascending)
{
    setValue(ASCENDING_ORDER, ascending);
}

QString UserSettings::getDefaultDirectory() const
{
    return value(DEFAULT_FOLDER, homeFolder()).toString();
}

void UserSettings::setDefaultDirectory(const QString &directory)
{
    setValue(DEFAULT_FOLDER, directory);
}
