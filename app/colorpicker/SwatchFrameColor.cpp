#include "SwatchFrameColor.h"

#include <QApplication>
#include <QFrame>

void SwatchFrameColor::show(QFrame *frame, const QWidget *owner, const QColor &color)
{
    // A style sheet is applied when the frame is polished, which would put
    // back the frame's own palette; polish first so the colour stays.
    frame->ensurePolished();
    frame->setAutoFillBackground(true);
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, owner->backgroundRole(), QBrush(color));
    frame->setPalette(palette);
}

QColor SwatchFrameColor::shown(const QFrame *frame)
{
    const QPalette &palette = frame->palette();
    return palette.brush(palette.currentColorGroup(), QPalette::Window).color();
}
