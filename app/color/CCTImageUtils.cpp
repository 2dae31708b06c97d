/*
 * Maps between chromaticities and image pixels by scaling offsets from the rectangle's left and
 * top edges; y runs upwards in xy and downwards in pixels, so it is subtracted from the top. The
 * CCT functions get their chromaticity from CCTUtils and end in getPointFromxy().
 */
#include "CCTImageUtils.h"

#include "CCTUtils.h"

#include <QtGlobal>

#include <cmath>

QPoint CCTImageUtils::getPointFromxy(double x, double y, QRectF xyRect, QRect imageRect)
{
    // Rounds halves upwards. With left 0.2, width 0.4 and 200 pixels, x 0.3 gives column 50. The
    // result is not limited to the image.
    const double px = std::floor(imageRect.width() * (x - xyRect.left()) / getxyRectWidth(xyRect) + 0.5);
    const double py = std::floor(imageRect.height() * (xyRect.top() - y) / getxyRectHeight(xyRect) + 0.5);
    return QPoint(qRound(px), qRound(py));
}

void CCTImageUtils::getxyFromPoint(double &x, double &y, QRectF xyRect, QPoint p, QRect imageRect)
{
    x = xyRect.left() + getxyRectWidth(xyRect) * p.x() / imageRect.width();
    y = xyRect.top() - getxyRectHeight(xyRect) * p.y() / imageRect.height();
}

QPoint CCTImageUtils::getPointFromCCT(int cct, QRectF xyRect, QRect imageRect)
{
    return getPointFromCCTAndUnboundedTint(cct, 0, xyRect, imageRect);
}

QPoint CCTImageUtils::getPointFromCCTAndTint(int cct, int tint, QRectF xyRect, QRect imageRect)
{
    return getPointFromCCTAndUnboundedTint(cct, qBound(CCTUtils::getMinTint(), tint, CCTUtils::getMaxTint()), xyRect,
                                           imageRect);
}

QPoint CCTImageUtils::getPointFromCCTAndUnboundedTint(int cct, int tint, QRectF xyRect, QRect imageRect)
{
    double x = 0.0, y = 0.0;
    // The CCT is bounded so that the conversion does not refuse it; the tint may go past full
    // scale.
    CCTUtils::getxyFromCCTAndTint(qBound(CCTUtils::getMinCCT(), cct, CCTUtils::getMaxCCT()), tint, x, y);
    return getPointFromxy(x, y, xyRect, imageRect);
}

double CCTImageUtils::getxyRectWidth(QRectF xyRect)
{
    return std::fabs(xyRect.width());
}

double CCTImageUtils::getxyRectHeight(QRectF xyRect)
{
    return std::fabs(xyRect.height());
}

QPoint CCTImageUtils::roundPoint(QPointF p)
{
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

bool CCTImageUtils::linesIntersect(QLineF a, QLineF b, QPointF *p)
{
    return a.intersects(b, p) == QLineF::BoundedIntersection;
}
