/*
 * Paints a colour as a small square icon, from back to front: background, outline, fill, then the
 * optional markers. iconFromColor derives the marker bits from the original colour, converts it
 * for the screen and passes both to drawColorThumbnailOnPixmap. The helpers share one painter and
 * no other state; most set the pen and brush they need, but drawNChannelLine draws with the pen
 * its caller has set.
 */
#include "ColorThumbnail.h"

#include "ColorScreenRepresentation.h"

#include <QPainter>
#include <QPolygon>

namespace ZQColorPickerLib {

namespace {

const QColor kLightGrey(192, 192, 192);
const QColor kDarkGrey(128, 128, 128);
const QColor kIndicatorGrey(96, 96, 96);

// A pixel rectangle from its left, top, right and bottom, edges included.
QRect edges(int left, int top, int right, int bottom)
{
    // Both corners belong to the rectangle, so edges(0, 0, 12, 12) is 13 pixels wide, not 12.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

ColorThumbnail::~ColorThumbnail() = default;

QPixmap ColorThumbnail::iconFromColor(const ZQColor &c)
{
    int indicators = 0;
    // An N-channel colour with render type 1 gets both bits, 1 | 2 = 3, and so shows the triangle
    // and the bars.
    if (c.spec() == ZQColor::Yxy || (c.spec() == ZQColor::NChannel && c.getRenderType() == 1))
        indicators |= WhiteIndicator;
    if (c.spec() == ZQColor::NChannel)
        indicators |= NChannelIndicator;
    // Only the drawn colour is converted; the bits were taken from c beforehand, so they follow
    // its own spec.
    const ZQColor shown(ColorScreenRepresentation::instance()->getScreenRepresentationColor(c));
    QPixmap pixmap(IconSize, IconSize);
    drawColorThumbnailOnPixmap(pixmap, shown, IconSize, indicators);
    return pixmap;
}

void ColorThumbnail::drawColorThumbnailOnPixmap(QPixmap &pixmap, ZQColor c, int size, int indicators)
{
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A new QPixmap has undefined contents; the background covers the whole square, so it has to
    // come first.
    drawColorThumbnailBackground(painter, size);
    drawColorThumbnailOutline(painter, size);
    drawColorThumbnailFill(painter, c, size);
    if (indicators & WhiteIndicator)
        drawColorThumbnailWhiteIndicator(painter, 6, size, 0);
    if (indicators & NChannelIndicator)
        drawColorThumbnailNChannelIndicator(painter, QSize(size, size), 0, QSize(1, 4), c);
}

void ColorThumbnail::drawColorThumbnailBackground(QPainter &painter, int size)
{
    // For size 13, h is 6: after clipping, the top-right grey block spans x 6 to 12 and y 0 to 5,
    // and the bottom-left one x 0 to 5 and y 6 to 12.
    const int h = size / 2;
    painter.setPen(Qt::NoPen);
    painter.fillRect(edges(0, 0, size - 1, size - 1), Qt::white);
    // Clipped to the square: the top-right and bottom-left quarters.
    const QRect square(0, 0, size, size);
    painter.fillRect(edges(h, 0, size + h - 1, h - 1) & square, kLightGrey);
    painter.fillRect(edges(0, h, h - 1, size + h - 1) & square, kLightGrey);
}

void ColorThumbnail::drawColorThumbnailOutline(QPainter &painter, int size)
{
    painter.setPen(QPen(kDarkGrey, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen makes drawRect reach one pixel further right and down than the rectangle, so
    // size - 2 puts the last line on pixel 12 of a 13-pixel icon.
    painter.drawRect(edges(0, 0, size - 2, size - 2));
}

void ColorThumbnail::drawColorThumbnailFill(QPainter &painter, ZQColor c, int size)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(c.getQColor()));
    // With no pen the rectangle is filled exactly, pixels 1 to 11 for size 13, which leaves the
    // outline visible. A colour with alpha lets the checkerboard show through.
    painter.drawRect(edges(1, 1, size - 2, size - 2));
}

void ColorThumbnail::drawColorThumbnailWhiteIndicator(QPainter &painter, int indicatorSize, int size, int offset)
{
    const int d = indicatorSize;
    const int s = size;
    const int o = offset;
    QPolygon triangle;
    // With d = 6, s = 13 and o = 0 the corners are (7, 0), (12, 0) and (12, 5): a triangle in the
    // top-right corner.
    triangle << QPoint(s - o - d, o) << QPoint(s - o - 1, o) << QPoint(s - o - 1, o + d - 1) << QPoint(s - o - d, o);
    painter.setPen(QPen(kDarkGrey, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(triangle, Qt::OddEvenFill);
}

void ColorThumbnail::drawColorThumbnailNChannelIndicator(QPainter &painter, QSize size, int offset, QSize barSize,
                                                         ZQColor c)
{
    painter.setPen(QPen(getNChannelIndicatorColor(c), 1));
    painter.setBrush(Qt::white);
    if (barSize.width() <= 0)
        return;
    const int w = size.width();
    const int h = size.height();
    // For size 13, no offset and 1 x 4 bars, the bars start at (10, 10) and (8, 10). The bar width
    // in the second start keeps a one-pixel gap for any width.
    drawNChannelLine(painter, QPoint(w - offset - 3, h - offset - 3), barSize);
    drawNChannelLine(painter, QPoint(w - offset - barSize.width() - 4, h - offset - 3), barSize);
}

void ColorThumbnail::drawNChannelLine(QPainter &painter, QPoint start, QSize barSize)
{
    // Grows leftwards one column at a time and upwards from start. Line ends are inclusive, hence
    // the + 1: height 4 from y = 10 ends at y = 7.
    for (int i = 0; i < barSize.width(); ++i)
        painter.drawLine(QPoint(start.x() - i, start.y()), QPoint(start.x() - i, start.y() - barSize.height() + 1));
}

QColor ColorThumbnail::getNChannelIndicatorColor(ZQColor c)
{
    // The bar colour is chosen in stages. Luminance below 0.7 gives white; above that, saturation
    // up to 0.5 gives grey, and stronger saturation leaves it to the hue.
    const double luminance = c.toYxy(ColorUtils::ChannelConfiguration(0), ColorUtils::TintlockProfileID(-1)).getY();
    if (luminance < 0.7)
        return getNChannelIndicatorLowIntensityColor();
    return getNChannelIndicatorHighIntensityColor(c);
}

QColor ColorThumbnail::getNChannelIndicatorLowIntensityColor()
{
    return Qt::white;
}

QColor ColorThumbnail::getNChannelIndicatorHighIntensityColor(ZQColor c)
{
    if (c.saturationF() > 0.5)
        return getNChannelIndicatorHighSaturationColor(c);
    return getNChannelIndicatorLowSaturationColor();
}

QColor ColorThumbnail::getNChannelIndicatorLowSaturationColor()
{
    return kIndicatorGrey;
}

QColor ColorThumbnail::getNChannelIndicatorHighSaturationColor(ZQColor c)
{
    const int hue = c.hue8();
    // Hues 25 to 200, both included, get grey bars; the rest get white. A colour with luminance
    // 0.8, saturation 0.6 and hue 210 therefore ends up with white bars.
    return (hue < 25 || hue > 200) ? QColor(Qt::white) : kIndicatorGrey;
}

} // namespace ZQColorPickerLib
