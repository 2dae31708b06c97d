/*
 * Prepares the fonts, resource bundles and style sheet of the application, reporting failures
 * through log lines or return values.
 */
#include "StartupResources.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

const QString StartupResources::FONT_FOLDER = QStringLiteral(":/fonts/Resources/");
const QString StartupResources::STYLE_SHEET = QStringLiteral(":/LMSStyleSheet.qss");

int StartupResources::loadFonts(const QString &folder)
{
    const QDir dir(folder);
    int registered = 0;
    for (const QString &name : dir.entryList(QDir::Files, QDir::NoSort)) {
        // A file that Qt can't load as a font is logged and skipped: three files with one such
        // file give 2. An empty folder gives 0.
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) == -1)
            qDebug().noquote() << QStringLiteral("Failed to add font ") + name;
        else
            ++registered;
    }
    return registered;
}

void StartupResources::registerResourceBundles()
{
    // Resources linked in from a static library need this explicit call to be registered.
    Q_INIT_RESOURCE(ColorPicker);
    Q_INIT_RESOURCE(DeviceDictionary);
    Q_INIT_RESOURCE(FixtureProfiles);
    Q_INIT_RESOURCE(PropertyMapper);
}

bool StartupResources::applyStyleSheet(QApplication &app, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString sheet = QString::fromUtf8(file.readAll());
    file.close();
    // An empty sheet counts as a failure, so the style sheet in force is not cleared.
    if (sheet.isEmpty())
        return false;
    app.setStyleSheet(sheet);
    return true;
}
