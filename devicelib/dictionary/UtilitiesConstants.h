#pragma once

#include <QRegularExpression>
#include <QString>

// One decimal IPv4 octet, 0 to 255, written with one to three digits.
inline const QString IP_OCTET_PATTERN = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");

// A dotted-quad IPv4 address made of four octets.
inline const QRegularExpression IP_ADDRESS_REGEX(QStringLiteral("^") + IP_OCTET_PATTERN + QStringLiteral("\\.")
                                                 + IP_OCTET_PATTERN + QStringLiteral("\\.") + IP_OCTET_PATTERN
                                                 + QStringLiteral("\\.") + IP_OCTET_PATTERN + QStringLiteral("$"));

// A device or property name of 1 to 32 characters.
inline const QRegularExpression NAME_REGEX(QStringLiteral("^.{1,32}$"));
