#pragma once

#include <QString>

// The desktop program's identity and version, fixed at build time.
class AppVersion
{
public:
    static constexpr int MAJOR = 2;
    static constexpr int MINOR = 2;
    static constexpr int PATCH = 0;

    static const QString ORGANISATION_NAME; // "Orvane"
    static const QString ORGANISATION_DOMAIN; // "orvane.example"
    static const QString APPLICATION_NAME; // "Lumaset"

    // The build number (a decimal integer) and the commit id (seven
    // lower-case hexadecimal digits, "0000000" when built without git).
    static int buildNumber();
    static QString commitId();

    // "2.2.0"
    static QString versionText();
    // "Lumaset - Release 2.2.0 [Build <build>-<commit>]"
    static QString applicationTitle();

    // Organisation name, domain, application name and version, in that
    // order: they fix where UserSettings keeps its values.
    static void applyApplicationIdentity();
};
