#pragma once

#include <QString>

class DeviceEntry;

// The description files of edited models: their names, their folder and
// their complete writing.
class DeviceModelFiles
{
public:
    // The file name an edited model of this name is written to: the name
    // without spaces, every character other than letters, digits, '-', '_'
    // and '.' made '_', leading dots dropped, plus ".json"; empty when
    // nothing is left.
    static QString fileNameForModel(const QString &name);
    // The folder of the setting DD_SETTING_EDITED_FILES_FOLDER, else
    // "<AppDataLocation>/DeviceConfigFiles".
    static QString defaultFolder();
    // True when both name the same file (existing or not); false for an empty name.
    static bool sameFile(const QString &a, const QString &b);
    // Writes the model's description to `path` through a save file, making
    // the folder; true only when the whole file was committed.
    static bool write(const DeviceEntry &model, const QString &path);
};
