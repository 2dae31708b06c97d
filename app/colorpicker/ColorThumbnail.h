#pragma once

#include "ZQColor.h"

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QSize>

class QPainter;

namespace ZQColorPickerLib {

// The small square swatch of a colour: checkerboard, dark grey outline, the
// colour, a white corner triangle for whites and two short bars for
// N-channel colours. Rectangles are pixel rectangles, edges included.
class ColorThumbnail
{
public:
    // Indicator bits of drawColorThumbnailOnPixmap.
    enum Indicator {
        WhiteIndicator = 1,
        NChannelIndicator = 2
    };
    static constexpr int IconSize = 13;

    virtual ~ColorThumbnail();

    static QPixmap iconFromColor(const ZQColor &c);
    static void drawColorThumbnailOnPixmap(QPixmap &pixmap, ZQColor c, int size, int indicators);
    static void drawColorThumbnailBackground(QPainter &painter, int size);
    static void drawColorThumbnailOutline(QPainter &painter, int size);
    static void drawColorThumbnailFill(QPainter &painter, ZQColor c, int size);
    static void drawColorThumbnailWhiteIndicator(QPainter &painter, int indicatorSize, int size, int offset);
    static void drawColorThumbnailNChannelIndicator(QPainter &painter, QSize size, int offset, QSize barSize,
                                                    ZQColor c);
    static void drawNChannelLine(QPainter &painter, QPoint start, QSize barSize);

    static QColor getNChannelIndicatorColor(ZQColor c);
    static QColor getNChannelIndicatorLowIntensityColor();
    static QColor getNChannelIndicatorHighIntensityColor(ZQColor c);
    static QColor getNChannelIndicatorLowSaturationColor();
    static QColor getNChannelIndicatorHighSaturationColor(ZQColor c);
};

} // namespace ZQColorPickerLib
