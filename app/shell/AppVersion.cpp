/*
 * Supplies the program's names, version and build as text and registers them with Qt.
 * applyApplicationIdentity should run before a default-constructed QSettings or a QStandardPaths
 * lookup, since both derive their locations from these names.
 */
#include "AppVersion.h"

#include "BuildInfo.h"

#include <QCoreApplication>

const QString AppVersion::ORGANISATION_NAME = QStringLiteral("Orvane");
const QString AppVersion::ORGANISATION_DOMAIN = QStringLiteral("orvane.example");
const QString AppVersion::APPLICATION_NAME = QStringLiteral("Lumaset");

int AppVersion::buildNumber()
{
    return LUMASET_BUILD_NUMBER;
}

QString AppVersion::commitId()
{
    return QString::fromLatin1(LUMASET_COMMIT_ID);
}

QString AppVersion::versionText()
{
    return QStringLiteral("%1.%2.%3").arg(MAJOR).arg(MINOR).arg(PATCH);
}

// With version 1.2.3, build 45 and commit abc, this gives "Lumaset - Release 1.2.3 [Build
// 45-abc]".
QString AppVersion::applicationTitle()
{
    return QCoreApplication::translate("Lumaset", "%1 - Release %2.%3.%4 [Build %5-%6]")
        .arg(APPLICATION_NAME)
        .arg(MAJOR)
        .arg(MINOR)
        .arg(PATCH)
        .arg(buildNumber())
        .arg(commitId());
}

void AppVersion::applyApplicationIdentity()
{
    QCoreApplication::setOrganizationName(ORGANISATION_NAME);
    QCoreApplication::setOrganizationDomain(ORGANISATION_DOMAIN);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setApplicationVersion(versionText());
}
