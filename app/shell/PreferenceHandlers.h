#pragma once

class QWidget;

// What the Preferences menu and the start-up run: each fills its dialog from
// UserSettings, runs it modally over the parent and stores the values only
// when the user pressed Save.
class PreferenceHandlers
{
public:
    // From the menu showQuery is false: "Don't ask me again" is hidden and
    // the query setting is never changed.
    static void showStartupBehaviorDialog(QWidget *parent, bool showQuery);
    // At start-up: asks when the setting says so; then true when the
    // discover-and-read of all devices should start (read after the dialog).
    static bool runStartupQuery(QWidget *parent);
    // A changed directory moves the log there at once; the count and the
    // keep-all switch act at the next start.
    static void handleLogFilesPreferencesDialog(QWidget *parent);
    // Applied to the tree at the next start.
    static void handleSortingDefaultsDialog(QWidget *parent);
    static void handleDefaultFolderDialog(QWidget *parent);
};
