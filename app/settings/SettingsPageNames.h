#pragma once

#include "ReportedValues.h"
#include "dictionary/PropertyNames.h"

#include <QString>

// Row names and header keys that the Settings page's sources share.
namespace SettingsPageNames {

// What a row shows where the selected devices differ.
inline const QString DIFFER = QStringLiteral("--");
inline const QString NAME = ReportedValues::shownName(ReportedValues::name());
inline const QString VEXA_UNIVERSE_NAME = ReportedValues::shownName(ReportedValues::universe());
inline const QString VEXA_UNIVERSE_KEY = QStringLiteral("VEXA_UNIVERSE");
// The supply header rows.
inline const QString KEY_SERIAL = QStringLiteral("SERIAL");
inline const QString KEY_NAME = QStringLiteral("CONTROLLER_NAME");
inline const QString KEY_IP = QStringLiteral("IP_ADDRESS");

inline bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace SettingsPageNames
