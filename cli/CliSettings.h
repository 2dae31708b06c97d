#pragma once

#include <QString>

// Keys and defaults of the VexaCLI settings that are not command-line options.
namespace CliSettings {

inline const QString ORGANISATION = QStringLiteral("Orvane");
inline const QString APPLICATION = QStringLiteral("VexaCli");

// Access code that set-opcode asks for; installations set their own.
inline const QString KEY_SETOPCODE_SECRET = QStringLiteral("cli/setOpcodeSecret");
inline const QString DEFAULT_SETOPCODE_SECRET = QStringLiteral("ChangeThisCode000000");

QString setOpcodeSecret();

} // namespace CliSettings
