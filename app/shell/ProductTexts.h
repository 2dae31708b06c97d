#pragma once

#include <QFont>
#include <QString>

// The version and rights lines of the splash screen and the about box, and
// their shared font.
class ProductTexts
{
public:
    // "Version: 2.2.0 <build>-<commit>"
    static QString versionLine();
    // "© <year> Orvane. All rights reserved."
    static QString rightsLine(int year);
    // Liberation Sans (in place of Gill Sans), 12 points, normal weight.
    static QFont font();
};
