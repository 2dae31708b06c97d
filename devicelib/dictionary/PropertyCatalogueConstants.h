/*
 * Names the keys of catalogue entries, the kinds of value a property can have, and the labels used
 * to describe a property. The kind words steer the conversions in PropertyEntry, which compares
 * them exactly, so an entry given a differently spelled kind passes texts through unconverted.
 */
#pragma once

#include <QString>

// Keys and kinds of the property catalogue files.
inline const QString PM_KEY_TOKEN_NAME = QStringLiteral("tokenName");
inline const QString PM_KEY_STRING_NAME = QStringLiteral("stringName");
inline const QString PM_KEY_VALUES = QStringLiteral("values");
inline const QString PM_KEY_DESCRIPTION = QStringLiteral("description");
inline const QString PM_KEY_CATEGORY = QStringLiteral("category");
inline const QString PM_KEY_ACCESS = QStringLiteral("access");
inline const QString PM_KEY_PARAMETER_ID = QStringLiteral("parameterID");
inline const QString PM_KEY_PAYLOAD_SIZE = QStringLiteral("payloadSize");
inline const QString PM_KEY_FLAG = QStringLiteral("flag");
// Also the name under which a range stores this bound in its value table. Keys inside "values" are
// lower-cased before they are compared, so "min", "max", "name" and "value" must stay in lower
// case here.
inline const QString PM_KEY_MIN = QStringLiteral("min");
inline const QString PM_KEY_MAX = QStringLiteral("max");
inline const QString PM_KEY_NAME = QStringLiteral("name");
inline const QString PM_KEY_VALUE = QStringLiteral("value");
inline const QString PM_TYPE_RANGE = QStringLiteral("Range");
inline const QString PM_TYPE_LIST = QStringLiteral("List");
// Set by a true "flag" key, whatever kind the values suggest.
inline const QString PM_TYPE_FLAG = QStringLiteral("Flag");
// The kind an entry read from JSON has until its values or its flag decide otherwise.
inline const QString PM_TYPE_NONE = QStringLiteral("None");
inline const QString PM_ROOT_KEY = QStringLiteral("PropertyMap");

// Keys of the JSON description of one property.
inline const QString PROPERTY_NAME_LABEL = QStringLiteral("Property Name");
inline const QString PROPERTY_TYPE_LABEL = QStringLiteral("Property Type");
inline const QString PROPERTY_OPTIONS_LABEL = QStringLiteral("Property Options");
inline const QString PROPERTY_DESCRIPTION_LABEL = QStringLiteral("Property Description");
inline const QString PROPERTY_MIN_VALUE_LABEL = QStringLiteral("Property Min Value");
inline const QString PROPERTY_MAX_VALUE_LABEL = QStringLiteral("Property Max Value");

// Start of the lookup results for names and tokens that are not catalogued.
inline const QString UNSUPPORTED_PROPERTY = QStringLiteral("Unsupported Property");
inline const QString UNSUPPORTED_TOKEN = QStringLiteral("Unsupported Token");
