/*
 * Moves values between UserSettings and the preference dialogs. Each dialog handler loads the
 * stored values into its dialog, runs it through DialogSeam::exec() and returns without writing
 * unless the result is Accepted. runStartupQuery() builds on the start-up dialog and hands its
 * caller the setting that holds afterwards.
 */
#include "PreferenceHandlers.h"

#include "DefaultFolderDialog.h"
#include "DialogSeam.h"
#include "LogFile.h"
#include "LogFilesPreferencesDialog.h"
#include "SortingDefaultsDialog.h"
#include "StartupBehaviorDialog.h"
#include "UserSettings.h"

void PreferenceHandlers::showStartupBehaviorDialog(QWidget *parent, bool showQuery)
{
    UserSettings settings;
    StartupBehaviorDialog dialog(parent);
    dialog.setDiscoverReadAtStartup(settings.getDiscoverReadAtStartup());
    // Set even when the check box stays hidden; in that case the value is not written back below.
    dialog.setQueryStartupBehavior(settings.getQueryStartupBehavior());
    dialog.showQueryCheckbox(showQuery);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    settings.setDiscoverReadAtStartup(dialog.getDiscoverReadAtStartup());
    if (showQuery)
        settings.setQueryStartupBehavior(dialog.getQueryStartupBehavior());
}

bool PreferenceHandlers::runStartupQuery(QWidget *parent)
{
    if (UserSettings().getQueryStartupBehavior())
        showStartupBehaviorDialog(parent, true);
    // Read from a new UserSettings after the dialog: Save may just have changed the value, while
    // Cancel leaves the earlier one to decide.
    return UserSettings().getDiscoverReadAtStartup();
}

void PreferenceHandlers::handleLogFilesPreferencesDialog(QWidget *parent)
{
    UserSettings settings;
    LogFilesPreferencesDialog dialog(parent);
    dialog.setLogFilesDirectory(settings.getLogFileDirectory());
    dialog.setMaximumLogFiles(settings.getLogFileCountMaximum());
    dialog.setKeepAllLogFiles(settings.getKeepAllLogFiles());
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    // Taken before the new directory is stored, since afterwards the comparison below would find
    // both equal and the log would not move.
    const QString previous = settings.getLogFileDirectory();
    const QString directory = dialog.getLogFilesDirectory();
    settings.setLogFileDirectory(directory);
    settings.setLogFileCountMaximum(dialog.getMaximumLogFiles());
    settings.setKeepAllLogFiles(dialog.getKeepAllLogFiles());
    // With an unchanged directory the log is not moved, even if the count or the keep-all switch
    // changed.
    if (directory != previous)
        LogFile::moveTo(directory);
}

void PreferenceHandlers::handleSortingDefaultsDialog(QWidget *parent)
{
    UserSettings settings;
    SortingDefaultsDialog dialog(parent);
    dialog.setEthernetSortingRole(settings.getEthernetSortingRole());
    dialog.setFixturesSortingRole(settings.getFixtureSortingRole());
    dialog.setSortAscending(settings.getSortAscending());
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    settings.setEthernetSortingRole(dialog.getEthernetSortingRole());
    settings.setFixtureSoringRole(dialog.getFixturesSortingRole());
    settings.setSortAscending(dialog.getSortAscending());
}

void PreferenceHandlers::handleDefaultFolderDialog(QWidget *parent)
{
    UserSettings settings;
    DefaultFolderDialog dialog(parent);
    dialog.setDefaultDirectory(settings.getDefaultDirectory());
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    settings.setDefaultDirectory(dialog.getDefaultDirectory());
}
