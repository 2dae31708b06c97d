#pragma once

#include <QString>

class QApplication;

// The fonts and the style sheet that start-up applies before any window.
class StartupResources
{
public:
    static const QString FONT_FOLDER; // ":/fonts/Resources/"
    static const QString STYLE_SHEET; // ":/LMSStyleSheet.qss"

    // Registers every file of the folder as an application font; a file the
    // font database refuses gives the debug line "Failed to add font <name>".
    // Returns how many were registered.
    static int loadFonts(const QString &folder = FONT_FOLDER);
    // Registers the colour-picker, device-dictionary, fixture-profile and
    // property-map bundles, in that order (registering one twice is harmless).
    static void registerResourceBundles();
    // Sets the style sheet when the file opens and is not empty; false otherwise.
    static bool applyStyleSheet(QApplication &app, const QString &path = STYLE_SHEET);
};
