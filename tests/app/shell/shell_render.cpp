// Renders the splash screen, the about box, the preference dialogs and the
// device information panel to PNG
// files in the folder given, with the program's fonts and style sheet.
//   shell_render <output folder>
#include "AboutDialog.h"
#include "AppVersion.h"
#include "DefaultFolderDialog.h"
#include "DeviceInformation.h"
#include "LogFilesPreferencesDialog.h"
#include "SortingDefaultsDialog.h"
#include "SplashScreen.h"
#include "StartupBehaviorDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QTimer>

#include <cstdio>

namespace {
// Draws a fixed set of the program's windows into PNG files, so their look can be examined without
// running the program. The splash screen is painted directly into an image by RenderedSplash,
// which as a subclass can call the protected drawContents(); the other widgets are shown briefly
// and grabbed by save(). main() first sets up the identity, fonts and style sheet, since the
// pictures depend on them, and then collects the results into one exit status.
class RenderedSplash : public SplashScreen
{
public:
    QImage render()
    {
        // The image has the pixmap's size and starts uninitialised; the pixmap is painted first
        // and the contents over it.
        QImage image(pixmap().size(), QImage::Format_RGB32);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, pixmap());
        drawContents(&painter);
        return image;
    }
};

// Showing the widget and letting events run gives it its layout and style before the grab. A
// failed write is printed and returned, and it does not stop the run.
bool save(QWidget *widget, const QDir &out, const QString &name)
{
    widget->show();
    QApplication::processEvents();
    const bool ok = widget->grab().save(out.filePath(name));
    std::printf("%s %s\n", qPrintable(name), ok ? "written" : "FAILED");
    widget->hide();
    return ok;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppVersion::applyApplicationIdentity();
    // Fonts must be registered before a widget asks for them by family name; otherwise Qt would
    // quietly substitute another font.
    for (const QString &name : QDir(QStringLiteral(":/fonts/Resources/")).entryList(QDir::Files))
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Resources/") + name);
    QFile sheet(QStringLiteral(":/LMSStyleSheet.qss"));
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    app.setFont(QFont(QStringLiteral("Open Sans"), 10));

    // Without an argument the files go to the current folder.
    const QDir out(app.arguments().value(1, QStringLiteral(".")));
    bool ok = true;

    RenderedSplash splash;
    // The &= operator does not short-circuit, so after one failure the remaining pictures are
    // still made, and the program ends with status 1.
    ok &= splash.render().save(out.filePath(QStringLiteral("splash.png")));

    AboutDialog about(nullptr);
    ok &= save(&about, out, QStringLiteral("about.png"));

    StartupBehaviorDialog startup;
    ok &= save(&startup, out, QStringLiteral("startup-behavior.png"));
    // The same dialog is saved twice, with and without its checkbox; the order matters because the
    // change stays on the object.
    startup.showQueryCheckbox(false);
    ok &= save(&startup, out, QStringLiteral("startup-behavior-menu.png"));

    LogFilesPreferencesDialog logFiles;
    logFiles.setLogFilesDirectory(QDir::homePath());
    logFiles.setMaximumLogFiles(5);
    ok &= save(&logFiles, out, QStringLiteral("log-files.png"));
    logFiles.setKeepAllLogFiles(true);
    ok &= save(&logFiles, out, QStringLiteral("log-files-keep-all.png"));

    SortingDefaultsDialog sorting;
    ok &= save(&sorting, out, QStringLiteral("sorting-defaults.png"));

    DefaultFolderDialog folder;
    folder.setDefaultDirectory(QDir::homePath());
    ok &= save(&folder, out, QStringLiteral("default-folder.png"));

    DeviceInformation panel;
    panel.resize(905, 60);
    panel.setDeviceInformation(QIcon(QStringLiteral(":/Resources/device-hxu.svg")).pixmap(40, 40),
                               QStringLiteral("PDS-150e"), QStringLiteral("10.77.0.20"));
    ok &= save(&panel, out, QStringLiteral("device-information-supply.png"));
    // The panel is reused for the summary of several fixtures, so both buttons are hidden before
    // the text-only overload replaces the device's details.
    panel.setVisibleDiscoverMenuButton(false);
    panel.setVisibleAddFixturesButton(false);
    panel.setDeviceInformation(QStringLiteral("3  fixtures selected"));
    ok &= save(&panel, out, QStringLiteral("device-information-summary.png"));
    return ok ? 0 : 1;
}
