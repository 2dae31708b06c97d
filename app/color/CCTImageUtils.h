#pragma once

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

// Places chromaticities and CCT/tint pairs on the pixels of an image of an
// xy rectangle (left = smallest x, top = largest y, negative height).
class CCTImageUtils
{
public:
    static QPoint getPointFromxy(double x, double y, QRectF xyRect, QRect imageRect);
    static void getxyFromPoint(double &x, double &y, QRectF xyRect, QPoint p, QRect imageRect);
    static QPoint getPointFromCCT(int cct, QRectF xyRect, QRect imageRect);
    static QPoint getPointFromCCTAndTint(int cct, int tint, QRectF xyRect, QRect imageRect);
    static QPoint getPointFromCCTAndUnboundedTint(int cct, int tint, QRectF xyRect, QRect imageRect);
    static double getxyRectWidth(QRectF xyRect);
    static double getxyRectHeight(QRectF xyRect);
    static QPoint roundPoint(QPointF p);
    static bool linesIntersect(QLineF a, QLineF b, QPointF *p);
};
