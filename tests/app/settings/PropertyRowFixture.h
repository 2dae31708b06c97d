#pragma once

// Shared helpers of the property-row tests: the program's look (fonts and
// style sheet), rendering, colour counting and a spontaneous wheel turn.

#include "StartupResources.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace PropertyRowFixture {

// Loads the bundled fonts and the application style sheet once.
inline bool loadLook()
{
    static const bool loaded = [] {
        StartupResources::loadFonts();
        return StartupResources::applyStyleSheet(*static_cast<QApplication *>(QCoreApplication::instance()));
    }();
    return loaded;
}

inline QImage render(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline int countColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += (line[x] & 0xFFFFFF) == (colour & 0xFFFFFF);
    }
    return n;
}

// A parent that counts the wheel events reaching it.
class WheelCatcher : public QWidget
{
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

// A wheel turn as the window system delivers it: spontaneous, so that Qt
// passes an ignored turn on to the parents. sendEvent would clear the flag,
// so the application's notify is called directly.
inline void turnWheel(QWidget *widget, int delta = 120)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(widget, &event);
}

template <class T>
T *part(QWidget *row, const char *name)
{
    return row->findChild<T *>(QLatin1String(name));
}

} // namespace PropertyRowFixture
