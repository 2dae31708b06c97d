/*
 * Builds the application object, prepares its shared resources, shows the splash screen and then
 * the main window, and returns the event loop's exit code.
 */
#include "LumasetProgram.h"

#include "AppVersion.h"
#include "ColorScreenRepresentation.h"
#include "FirstPaintReport.h"
#include "Lumaset.h"
#include "SplashScreen.h"
#include "StartupResources.h"
#include "TristimulusFactory.h"

#include <QApplication>
#include <QStandardPaths>

#include <memory>

int LumasetProgram::run(int argc, char *argv[], const WindowHook &afterShow)
{
    QApplication app(argc, argv);
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &QCoreApplication::quit);

    // Reads the fixture profiles before any window exists.
    TristimulusFactory::getInstance();

    // The identity comes first because the cache location asked for below is derived from the
    // application's name.
    AppVersion::applyApplicationIdentity();
    // The colour screen images are drawn on the first run and kept here.
    ColorScreenRepresentation::setImageCacheFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    StartupResources::loadFonts();
    StartupResources::registerResourceBundles();
    StartupResources::applyStyleSheet(app);

    SplashScreen splash;
    splash.show();
    splash.startSplashTimer();

    int result = 0;
    {
        // The inner block destroys the window while the application object still exists, which Qt
        // requires of every widget.
        auto window = std::make_unique<Lumaset>();
        FirstPaintReport::watch(window.get());
        window->show();
        // Calling an empty std::function throws, so the default hook is skipped.
        if (afterShow)
            afterShow(*window);
        result = app.exec();
    }
    return result;
}
