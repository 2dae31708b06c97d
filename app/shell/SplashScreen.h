#pragma once

#include <QRect>
#include <QSplashScreen>

// The start-up picture with the version and rights lines on its dark band.
// It closes itself 2000 ms (times the time scale) after startSplashTimer(),
// once the event loop runs.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    static constexpr int CLOSE_DELAY_MS = 2000;

    SplashScreen();

    void startSplashTimer();

    // Where the two lines go in a splash of that size with that line height:
    // the rights line at H - 35, the version line directly above it.
    static QRect rightsLineRect(const QSize &size);
    static QRect versionLineRect(const QSize &size, int lineHeight);

public slots:
    void killSplash();

protected:
    void drawContents(QPainter *painter) override;
};
