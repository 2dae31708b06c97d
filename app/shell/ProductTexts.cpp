/*
 * Builds the translatable version and rights texts from the AppVersion values and sets up the font
 * they are drawn in.
 */
#include "ProductTexts.h"

#include "AppVersion.h"

#include <QCoreApplication>

QString ProductTexts::versionLine()
{
    return QCoreApplication::translate("ProductTexts", "Version: %1.%2.%3 %4-%5")
        .arg(AppVersion::MAJOR)
        .arg(AppVersion::MINOR)
        .arg(AppVersion::PATCH)
        .arg(AppVersion::buildNumber())
        .arg(AppVersion::commitId());
}

QString ProductTexts::rightsLine(int year)
{
    return QCoreApplication::translate("ProductTexts", "\u00A9 %1 %2. All rights reserved.")
        .arg(year)
        .arg(AppVersion::ORGANISATION_NAME);
}

QFont ProductTexts::font()
{
    QFont font(QStringLiteral("Liberation Sans"), 12, QFont::Normal, false);
    // Steers Qt to another sans serif family when Liberation Sans is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}
