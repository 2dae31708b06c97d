#pragma once

#include <QSettings>
#include <QString>

// Stored keys of the user preferences. Groups are used only to build keys.
namespace UserSettingsKeys {
extern const QString LIMITED_BROADCAST_MODE; // network/limited_broadcast_mode
extern const QString DISCOVER_READ_AT_STARTUP; // startup_behavior/discover_read_at_startup
extern const QString QUERY_STARTUP_BEHAVIOR; // startup_behavior/query_startup_behavor (stored spelling)
extern const QString LOG_DIRECTORY_PATH; // log_files/log_directory_path
extern const QString MAX_LOG_FILES; // log_files/max_log_files
extern const QString KEEP_ALL_LOG_FILES; // log_files/keep_all_log_files
extern const QString ETHERNET_ROLE; // sorting_defaults/ethernet_role
extern const QString FIXTURE_ROLE; // sorting_defaults/fixture_role
extern const QString ASCENDING_ORDER; // sorting_defaults/ascending_order
extern const QString DEFAULT_FOLDER; // default_folder
} // namespace UserSettingsKeys

// The user's preferences over the native settings store of the organisation
// and application set at start-up. Nothing is cached: each getter reads the
// store (never writing it) and each setter writes at once. Made as a local
// object for each use, on any thread.
class UserSettings : public QSettings
{
    Q_OBJECT

public:
    explicit UserSettings(QObject *parent = nullptr);

    bool limitedBroadcastMode() const;
    void setLimitedBroadcastMode(bool limited);

    bool getDiscoverReadAtStartup() const;
    void setDiscoverReadAtStartup(bool discover);
    bool getQueryStartupBehavior() const;
    void setQueryStartupBehavior(bool query);

    QString getLogFileDirectory() const;
    void setLogFileDirectory(const QString &directory);
    int getLogFileCountMaximum() const;
    void setLogFileCountMaximum(int maximum);
    bool getKeepAllLogFiles() const;
    void setKeepAllLogFiles(bool keepAll);

    int getEthernetSortingRole() const;
    void setEthernetSortingRole(int role);
    int getFixtureSortingRole() const;
    void setFixtureSoringRole(int role);
    bool getSortAscending() const;
    void setSortAscending(bool ascending);

    QString getDefaultDirectory() const;
    void setDefaultDirectory(const QString &directory);
};
