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

// Asset service: an HTTPS origin on the local machine and its OAuth 2 client
// credentials. The CA file adds certificate authorities (PEM) to the
// system's trust store, for a service with a certificate of its own CA.
inline const QString KEY_ASSET_BASE_URL = QStringLiteral("asset/baseUrl");
inline const QString DEFAULT_ASSET_BASE_URL = QStringLiteral("https://localhost");
inline const QString KEY_ASSET_CLIENT_ID = QStringLiteral("asset/clientId");
inline const QString KEY_ASSET_CLIENT_SECRET = QStringLiteral("asset/clientSecret");
inline const QString KEY_ASSET_CA_FILE = QStringLiteral("asset/caFile");

QString assetBaseUrl();
QString assetClientId();
QString assetClientSecret();
QString assetCaFile();

} // namespace CliSettings
