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

// The gateway's id in the asset service: a UUID in braces, made on the first
// run that publishes and kept in the settings, so that every run files its
// devices under the same gateway.
inline const QString KEY_ASSET_MACHINE_ID = QStringLiteral("asset/machineId");

QString assetBaseUrl();
QString assetClientId();
QString assetClientSecret();
QString assetCaFile();
// The stored machine id; a new one is made and stored when none is stored
// or the stored text is no UUID. When it cannot be stored, the new id serves
// this run only and *stored is false.
QString machineId(bool *stored = nullptr);

} // namespace CliSettings
