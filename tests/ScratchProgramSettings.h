#pragma once

#include "AppVersion.h"
#include "UserSettings.h"

#include <QSettings>
#include <QString>

// The desktop program's settings in a scratch folder, for a test or a
// scripted run: no start-up question, start-up discovery as asked, the log
// file there and, when one is given, the folder the file choosers open in.
class ScratchProgramSettings
{
public:
    // Points the settings store of this process at `configHome` (with the
    // program's identity) and writes the settings there.
    static void apply(const QString &configHome, const QString &logFolder, bool discoverAtStartup = false,
                      const QString &defaultFolder = QString())
    {
        qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
        AppVersion::applyApplicationIdentity();
        QSettings settings;
        write(settings, logFolder, discoverAtStartup, defaultFolder);
    }

    // Writes the settings into a given store, such as the file another
    // process will read.
    static void write(QSettings &settings, const QString &logFolder, bool discoverAtStartup = false,
                      const QString &defaultFolder = QString())
    {
        settings.setValue(UserSettingsKeys::QUERY_STARTUP_BEHAVIOR, false);
        settings.setValue(UserSettingsKeys::DISCOVER_READ_AT_STARTUP, discoverAtStartup);
        settings.setValue(UserSettingsKeys::LOG_DIRECTORY_PATH, logFolder);
        if (!defaultFolder.isEmpty())
            settings.setValue(UserSettingsKeys::DEFAULT_FOLDER, defaultFolder);
        settings.sync();
    }
};
