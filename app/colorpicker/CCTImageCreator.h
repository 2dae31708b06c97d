#pragma once

#include "CCTCoordinateValidator.h"

#include <QPoint>
#include <QPointF>

class QImage;
class QPainter;

namespace ZQColorPickerLib {

// Draws the black-body curve, the iso-temperature lines and the red-green
// gamut edge on an image of the valid white area, and places chromaticities
// on its pixels through the on-screen colour representation. No state.
class CCTImageCreator
{
public:
    static constexpr const char *FontFamily = "Liberation Sans";

    bool getxyFromCCTAndTint(int cct, int tint, double &x, double &y) const;
    QPoint getPointFromCCT(int cct, QImage *image) const;
    QPoint getPointFromCCTAndTint(int cct, int tint, QImage *image) const;
    QPoint getPointFromxy(double x, double y, QImage *image) const;
    void getxyFromPoint(QPoint p, double &x, double &y, QImage *image) const;
    QPoint getClosestBasePointInValidxyScreenArea(QPoint p) const;
    bool pointIsWithinValidxyScreenArea(QPoint p) const;

    void drawBlackBodyCurve(QImage *image) const;
    void drawBlackBodyCurve(QPainter &painter, QPoint from, QPoint control, QPoint to) const;
    void drawIsoLines(QImage *image) const;
    void drawIsoLine(QPainter &painter, QImage *image, CCTCoordinateValidator::IsoLineAttributes attributes) const;
    void drawIsoLineLabel(QPainter &painter, QImage *image, CCTCoordinateValidator::IsoLineAttributes attributes) const;
    void drawGamutBorders(QImage *image) const;
    void drawGreenRedGamutBorder(QPainter &painter, QImage *image) const;
    void drawGamutBorderLine(QPainter &painter, QImage *image, QPointF from, QPointF to) const;
    void setupPainterForBBCLines(QPainter &painter) const;
    void setupPainterForIsoLineText(QPainter &painter) const;
};

} // namespace ZQColorPickerLib
