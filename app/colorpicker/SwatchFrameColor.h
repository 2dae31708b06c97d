#pragma once

#include <QColor>

class QFrame;
class QWidget;

// How the small swatch widgets show a colour in a frame: the frame fills its
// background from a palette whose brush for the owner's background role is
// the colour.
class SwatchFrameColor
{
public:
    static void show(QFrame *frame, const QWidget *owner, const QColor &color);
    static QColor shown(const QFrame *frame);
};
