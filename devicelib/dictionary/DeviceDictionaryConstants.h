#pragma once

#include <QString>

inline const QString DEVICE_CONFIG_FOLDER = QStringLiteral(":/DeviceConfigFiles");
inline const QString DEVICE_CONFIG_FILTER = QStringLiteral("*.json");

// Fixed results of lookups that find nothing.
inline const QString UNKNOWN_DEVICE = QStringLiteral("Unknown Device");
inline const QString UNKNOWN_TOKEN = QStringLiteral("Unknown Token");

// Setting: folder that edited description files are written to.
inline const QString DD_SETTING_EDITED_FILES_FOLDER = QStringLiteral("device_dictionary/edited_files_folder");
