#pragma once

#include <QString>

// Keys of a description file's "FileVerification" element.
inline const QString FV_KEY_VERIFIED = QStringLiteral("Verified");
inline const QString FV_KEY_VERIFIED_BY = QStringLiteral("Verified By");
inline const QString FV_KEY_VERIFIED_DATE = QStringLiteral("Verified Date");
