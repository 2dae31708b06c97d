/*
 * Declares a canvas that holds one chromaticity and converts it between four spaces: widget
 * pixels, scaled-image pixels, base-image pixels and xy. Methods with Screen in their name take or
 * return widget pixels, which include the offset that centres the picture. Setters store a colour
 * silently, while picks, moves and tints end in eventColorChanged, which emits colorChanged.
 */
#pragma once

#include "CCTImageCreator.h"
#include "ColorSelectorWidget.h"
#include "ZQColor.h"

#include <QImage>
#include <QLineF>
#include <QPoint>
#include <QRect>

#include <memory>

class QKeyEvent;

namespace ZQColorPickerLib {

// The white page's canvas: the valid white area with the black-body curve,
// iso-temperature lines and the red-green gamut edge, and a marker at the
// current chromaticity. Positions set by the user or by setColor snap into
// the valid area; each user change is emitted as a Yxy colour.
class BlackBodyCurveWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr const char *FontFamily = "Liberation Sans";
    static constexpr const char *WarningIcon = ":/images/WarningIndication.png";

    explicit BlackBodyCurveWidget(QWidget *parent = nullptr);
    ~BlackBodyCurveWidget() override;

    // The stored colour may differ from the one passed in, because an invalid one is snapped; read
    // it back with getx and gety.
    void setColor(ZQColor color, bool inRange);
    void setDefaultColor();
    void setCCTAndTint(int cct, int tint);
    void setIntensity(double intensity);
    double getx() const { return m_x; }
    double gety() const { return m_y; }
    bool isInRange() const { return m_inRange; }

    void increaseRed();
    void decreaseRed();
    void increaseGreen();
    void decreaseGreen();
    void increaseBlue();
    void decreaseBlue();
    // The step is in xy units; a negative one leads away from the primary.
    void tintRed(double step);
    void tintGreen(double step);
    void tintBlue(double step);
    void moveLeft() override;
    void moveRight() override;
    void moveUp() override;
    void moveDown() override;
    bool moveTowardPoint(QLineF toTarget, QLineF border, double step);
    // Marks the colour as in range and emits it; call it after m_x and m_y have their new values.
    void eventColorChanged();

    QPoint getScreenPointFromxy(double x, double y);
    // The point must be in widget coordinates; x and y are overwritten.
    void getxyFromScreenPoint(QPoint p, double &x, double &y);
    QPoint getBasePointFromScreenPoint(QPoint p);
    QPoint getScreenPointFromBasePoint(QPoint p);
    int getScreenImageXPosition() const;
    int getScreenImageYPosition() const;
    bool isPointWithinImageBorder(QPoint p) const;
    // Stricter than isPointWithinImageBorder: the point must also lie in the valid white area.
    bool isPointWithinValidxyBorder(QPoint p);
    void updateColorFromScreenPoint(QPoint p);
    void updateColorFromValidScreenPoint(QPoint p);
    void updateColorFromScreenPointWithNotification(QPoint p);
    // Expects a point outside the valid area and moves the colour to the nearest valid one,
    // without emitting.
    void updateColorFromInvalidScreenPoint(QPoint p);

    QLineF getLeftxyBorder() const;
    QLineF getRightxyBorder() const;
    QLineF getTopxyBorder() const;
    QLineF getBottomxyBorder() const;

    const QImage &scaledImage() const { return m_scaledImage; }
    // Only the image's size is used; the position comes from the current scaled image.
    QRect getOutlineBorder(QImage *image) const;
    int getPositionIndicatorSize(QImage *image) const;

    void drawSelectedHighlightBorder(QPainter &painter, QRect rect) override;

signals:
    void colorChanged(ZQColor color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createWidgetImages();
    void createImage();
    void createScaledScreenImage();
    void createWarningImage();
    void drawScreenImage();
    void drawOutline(QPainter &painter, QImage *image);
    void drawIntensityOverlay(QPainter &painter, QImage *image, double intensity);
    void drawOutofRangeWarning(QPainter &painter, QImage *image, bool inRange, QImage const *icon);
    void drawPositionIndicator(QPainter &painter, QImage *image, double x, double y);
    void drawxyValues(QPainter &painter, QImage *image, double x, double y);
    static bool negativeTintModifierPressed(QKeyEvent *event);
    // Moves with one retry at the retry step when snapping undid the move.
    void moveWithRetry(QLineF toTarget, QLineF border, double step, double retryStep);
    static ZQColor colorFromxy(double x, double y);

    // Base image fitted to the widget; null while the widget has no area.
    QImage m_scaledImage;
    // Current chromaticity, the single source for the marker and the emitted colour.
    double m_x = 0.0;
    double m_y = 0.0;
    // True from a press on the picture until a drag leaves it or a press lands outside.
    bool m_pressInside = false;
    CCTImageCreator m_imageCreator;
    // Full-size picture, fixed after construction; the valid area is tested in its pixels.
    std::unique_ptr<QImage> m_baseImage;
    // 1 shows the picture undimmed; lower values darken it.
    double m_intensity = 1.0;
    // False shows the warning; it does not limit editing.
    bool m_inRange = true;
    std::unique_ptr<QImage> m_warningIcon;
};

} // namespace ZQColorPickerLib
