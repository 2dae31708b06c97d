/*
 * Forwards colour temperature, tint and chromaticity lookups to the shared
 * ColorScreenRepresentation, and uses them to paint the black-body curve, iso lines and a gamut
 * edge over an image. Colour coordinates are first turned into pixels of the target image, then
 * drawn with plain QPainter calls. The drawing methods that take only an image open their own
 * painter on it, so no other painter may be active on that image when they are called. The line,
 * label and polygon helpers restore the painter state they change, while the two setup methods
 * leave it changed.
 */
#include "CCTImageCreator.h"

#include "CCTImageUtils.h"
#include "ColorScreenRepresentation.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace ZQColorPickerLib {

namespace {

ColorScreenRepresentation *representation()
{
    return ColorScreenRepresentation::instance();
}

// Tint at the negative end of an iso line, the same for every temperature; the positive end asks
// the representation for a limit per temperature instead.
constexpr int kMinTint = -32767;

} // namespace

bool CCTImageCreator::getxyFromCCTAndTint(int cct, int tint, double &x, double &y) const
{
    return ColorScreenRepresentation::getxyFromCCTAndTint(cct, tint, x, y);
}

QPoint CCTImageCreator::getPointFromCCT(int cct, QImage *image) const
{
    return representation()->getPointFromCCT(cct, image);
}

QPoint CCTImageCreator::getPointFromCCTAndTint(int cct, int tint, QImage *image) const
{
    return representation()->getPointFromCCTAndTint(cct, tint, image);
}

QPoint CCTImageCreator::getPointFromxy(double x, double y, QImage *image) const
{
    return representation()->getPointFromxy(x, y, image);
}

void CCTImageCreator::getxyFromPoint(QPoint p, double &x, double &y, QImage *image) const
{
    representation()->getxyFromPoint(p, x, y, image);
}

QPoint CCTImageCreator::getClosestBasePointInValidxyScreenArea(QPoint p) const
{
    return representation()->getClosestBasePointInValidxyScreenArea(p);
}

bool CCTImageCreator::pointIsWithinValidxyScreenArea(QPoint p) const
{
    return representation()->pointIsWithinValidxyScreenArea(p);
}

// Overwrites pen, brush and antialiasing without saving them, so a caller that shares its painter
// wraps this in save() and restore().
void CCTImageCreator::setupPainterForBBCLines(QPainter &painter) const
{
    painter.setBrush(Qt::black);
    painter.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void CCTImageCreator::setupPainterForIsoLineText(QPainter &painter) const
{
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    QFont font(FontFamily, 42);
    font.setWeight(QFont::Light);
    font.setItalic(false);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void CCTImageCreator::drawBlackBodyCurve(QImage *image) const
{
    QPolygon curve;
    // Both ends are included: 2000 to 10000 in steps of 10 gives 801 points, all at tint 0.
    for (int cct = 2000; cct <= 10000; cct += 10)
        curve << getPointFromCCTAndTint(cct, 0, image);
    QPainter painter(image);
    setupPainterForBBCLines(painter);
    painter.drawPolyline(curve);
}

void CCTImageCreator::drawBlackBodyCurve(QPainter &painter, QPoint from, QPoint control, QPoint to) const
{
    painter.save();
    setupPainterForBBCLines(painter);
    // The setup installs a black brush and drawPath fills with the current brush, so without this
    // reset the area between the curve and its chord would turn black.
    painter.setBrush(Qt::NoBrush);
    QPainterPath path(from);
    path.quadTo(control, to);
    painter.drawPath(path);
    painter.restore();
}

void CCTImageCreator::drawIsoLines(QImage *image) const
{
    QPainter painter(image);
    for (int i = 0; i < ColorScreenRepresentation::numIsoLines(); ++i) {
        const auto attributes = ColorScreenRepresentation::getIsoLineAttributes(i);
        drawIsoLine(painter, image, attributes);
        drawIsoLineLabel(painter, image, attributes);
    }
}

void CCTImageCreator::drawIsoLine(QPainter &painter, QImage *image,
                                  CCTCoordinateValidator::IsoLineAttributes attributes) const
{
    if (!attributes.drawLine)
        return;
    const int cct = attributes.cct;
    const int maxTint = representation()->getMaxValidTintForCCT(cct);
    // The length factor scales both ends from tint 0, and the cast drops the fraction toward zero:
    // a factor of 0.5 gives int(-16383.5) = -16383 here.
    const QPoint from = getPointFromCCTAndTint(cct, int(kMinTint * attributes.lengthFactor), image);
    const QPoint to = getPointFromCCTAndTint(cct, int(maxTint * attributes.lengthFactor), image);
    painter.save();
    setupPainterForBBCLines(painter);
    painter.drawLine(from, to);
    painter.restore();
}

void CCTImageCreator::drawIsoLineLabel(QPainter &painter, QImage *image,
                                       CCTCoordinateValidator::IsoLineAttributes attributes) const
{
    if (!attributes.drawLine || !attributes.drawLabel)
        return;
    painter.save();
    setupPainterForIsoLineText(painter);
    const QString text = QStringLiteral("%1 K").arg(attributes.cct);
    // The metrics come from the painter's font, so the text setup has to run before this line.
    const QFontMetrics metrics(painter.font());
    const int w = metrics.horizontalAdvance(text);
    const int hf = metrics.height();
    QPoint p;
    int y = 0;
    // drawText takes the baseline, so the two ends need different offsets to move the label away
    // from the line. With a font height of 60, a y offset of 10 and an end point at y 500, the
    // positive end gives 500 - 40 = 460 and the negative end 500 + 10 + 60 = 570.
    if (attributes.labelAtPositiveEnd) {
        const int maxTint = representation()->getMaxValidTintForCCT(attributes.cct);
        p = getPointFromCCTAndTint(attributes.cct, int(attributes.lengthFactor * maxTint), image);
        y = p.y() - (hf / 2 + attributes.labelYOffset);
    } else {
        p = getPointFromCCTAndTint(attributes.cct, int(attributes.lengthFactor * kMinTint), image);
        y = p.y() + attributes.labelYOffset + hf;
    }
    // Subtracting half the text width centres the label on the line's end before the x offset
    // shifts it.
    const int x = p.x() + attributes.labelXOffset - w / 2;
    painter.drawText(QPoint(x, y), text);
    painter.restore();
}

void CCTImageCreator::drawGamutBorders(QImage *image) const
{
    QPainter painter(image);
    drawGreenRedGamutBorder(painter, image);
}

void CCTImageCreator::drawGreenRedGamutBorder(QPainter &painter, QImage *image) const
{
    const QRectF r = representation()->getxyRect();
    const double l = r.left();
    const double t = r.top();
    // Top is the largest y: the height is negative.
    const double w = r.width();
    const double h = r.height();
    const QLineF redGreen(QPointF(0.64, 0.33), QPointF(0.3, 0.6));
    const QLineF top(QPointF(l, t), QPointF(l + w, t));
    const QLineF right(QPointF(l + w, t), QPointF(l + w, t + h));
    // The two crossings become corners of the painted triangle, so nothing is drawn when either
    // intersection test fails.
    QPointF topCrossing;
    if (!CCTImageUtils::linesIntersect(redGreen, top, &topCrossing))
        return;
    QPointF rightCrossing;
    if (!CCTImageUtils::linesIntersect(redGreen, right, &rightCrossing))
        return;
    drawGamutBorderLine(painter, image, topCrossing, rightCrossing);
}

// Fills the triangle between the two crossings and the image's top right corner with white,
// covering what the image held there, and outlines it in black.
void CCTImageCreator::drawGamutBorderLine(QPainter &painter, QImage *image, QPointF from, QPointF to) const
{
    painter.save();
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setBrush(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // QRect::topRight() is the last pixel inside the image, (399, 0) for a width of 400.
    const QPoint corner = image->rect().topRight();
    QPolygon polygon;
    polygon << corner << getPointFromxy(from.x(), from.y(), image) << getPointFromxy(to.x(), to.y(), image) << corner;
    painter.drawPolygon(polygon, Qt::OddEvenFill);
    painter.restore();
}

} // namespace ZQColorPickerLib
