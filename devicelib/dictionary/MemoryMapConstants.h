/*
 * Names the JSON keys that a memory map entry is read from and written to, and the words for the
 * kind of its valid values. The inline variables give each name a single object however many
 * sources include it.
 */
#pragma once

#include <QString>

// Keys and values of a "MemoryMap" element of a device description file.
inline const QString MM_KEY_NAME = QStringLiteral("name");
inline const QString MM_KEY_ADDRESS = QStringLiteral("address");
inline const QString MM_KEY_USER_CONFIGURABLE = QStringLiteral("userConfigurable");
inline const QString MM_KEY_READ_ONLY = QStringLiteral("readOnly");
inline const QString MM_KEY_DEFAULT_VALUE = QStringLiteral("defaultValue");
inline const QString MM_KEY_READ_ADDRESS = QStringLiteral("readAddress");
inline const QString MM_KEY_WRITE_ADDRESS = QStringLiteral("writeAddress");
inline const QString MM_KEY_ACCESS = QStringLiteral("access");
inline const QString MM_KEY_VALUES = QStringLiteral("values");
inline const QString MM_KEY_CATEGORY = QStringLiteral("category");
// Token name of an entry until a "name" key or a constructor argument replaces it.
inline const QString MM_UNKNOWN_TOKEN_NAME = QStringLiteral("UNKNOWN_TOKEN_NAME");
inline const QString MM_KEY_MIN = QStringLiteral("min");
inline const QString MM_KEY_MAX = QStringLiteral("max");
// Same text as MM_KEY_NAME, but looked up inside an element of "values", where it labels one
// choice.
inline const QString MM_KEY_VALUE_NAME = QStringLiteral("name");
inline const QString MM_KEY_VALUE = QStringLiteral("value");
inline const QString MM_TYPE_RANGE = QStringLiteral("Range");
inline const QString MM_TYPE_LIST = QStringLiteral("List");
inline const QString MM_TYPE_NONE = QStringLiteral("None");
