/*
 * Shows the start-up picture, draws the two product lines over it and closes itself after a scaled
 * delay. The static rectangle methods hold the geometry that drawContents() uses.
 */
#include "SplashScreen.h"

#include "ProductTexts.h"
#include "dictionary/TimeScale.h"

#include <QDate>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

SplashScreen::SplashScreen()
    : QSplashScreen(QPixmap(QStringLiteral(":/Resources/splash.png")))
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

void SplashScreen::startSplashTimer()
{
    QTimer::singleShot(TimeScale::scaled(CLOSE_DELAY_MS), Qt::CoarseTimer, this, &SplashScreen::killSplash);
}

void SplashScreen::killSplash()
{
    // finish() closes the splash once the given widget is shown; given itself, it does not wait
    // for a main window.
    finish(this);
}

QRect SplashScreen::rightsLineRect(const QSize &size)
{
    const int top = size.height() - 35;
    return QRect(0, top, size.width(), size.height() - top);
}

// With a height of 400 and a line height of 18 the version line runs from 345 to 363, 2 pixels
// above the rights line at 365. The rectangle reaches down over the rights line, so the text must
// be top-aligned.
QRect SplashScreen::versionLineRect(const QSize &size, int lineHeight)
{
    const int top = size.height() - 37 - lineHeight;
    return QRect(0, top, size.width(), size.height() - top);
}

void SplashScreen::drawContents(QPainter *painter)
{
    painter->save();
    painter->setFont(ProductTexts::font());
    painter->setPen(Qt::white);
    const QSize area = size();
    // Measured after setFont(), since the metrics follow the painter's current font.
    const int lineHeight = painter->fontMetrics().height();
    painter->drawText(rightsLineRect(area), Qt::AlignHCenter | Qt::AlignTop,
                      ProductTexts::rightsLine(QDate::currentDate().year()));
    painter->drawText(versionLineRect(area, lineHeight), Qt::AlignHCenter | Qt::AlignTop, ProductTexts::versionLine());
    painter->restore();
}
