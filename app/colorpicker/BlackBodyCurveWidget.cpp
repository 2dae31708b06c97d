/*
 * Shows a chromaticity picture scaled into the widget and moves a marker on it by mouse, by axis
 * steps or by tint steps towards a primary. The shared state is the pair m_x, m_y: screen points
 * reach it by removing the centring offset and mapping through the scaled image, while validity is
 * tested in base-image pixels. User moves pass through updateColorFromScreenPoint, which snaps
 * into the valid area, and then eventColorChanged, which emits the signal; the set methods store
 * and repaint without emitting. Both images must exist before a colour is set, and a resize
 * rebuilds just the scaled one.
 */
#include "BlackBodyCurveWidget.h"

#include "CCTImageUtils.h"
#include "ColorScreenRepresentation.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ZQColorPickerLib {

namespace {

const QString kWarningText = QStringLiteral("Outside White Range");
const QString kxyFormat = QStringLiteral("x: %1, y: %2");
const QColor kMarkerPen(48, 48, 48);
const QColor kMarkerFill(255, 255, 255, 220);
// Steps are in chromaticity units, not pixels. On a small picture one pixel can span more than
// 0.002, so a plain step may land on the pixel it started from; the larger retry step is there to
// get off it.
constexpr double kStep = 0.002;
constexpr double kRetryStep = 0.005;
constexpr double kDisabledVeilAlpha = 0.4254902;
// The sRGB primaries in xy, used as aiming points by the tint methods.
const QPointF kRedPrimary(0.64, 0.33);
const QPointF kGreenPrimary(0.3, 0.6);
const QPointF kBluePrimary(0.15, 0.06);

// QRect takes both corners as inclusive, so edges(0, 0, 9, 9) is 10 pixels wide, not 9.
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

BlackBodyCurveWidget::BlackBodyCurveWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    // Takes focus by Tab as well as by click; key events need it, and drawScreenImage picks its
    // border by it.
    setFocusPolicy(Qt::StrongFocus);
    // Must come before setColor, which maps the colour through these images.
    createWidgetImages();
    setMouseTracking(true);
    double x = 0.0;
    double y = 0.0;
    m_imageCreator.getxyFromCCTAndTint(4000, 0, x, y);
    setColor(colorFromxy(x, y), true);
}

BlackBodyCurveWidget::~BlackBodyCurveWidget() = default;

ZQColor BlackBodyCurveWidget::colorFromxy(double x, double y)
{
    ZQColor color;
    color.setx(x);
    color.sety(y);
    return color;
}

// Keeps the exact x and y when they fall on a valid pixel and replaces them with the nearest valid
// chromaticity otherwise. No signal is sent, so a caller can pass a colour in without getting it
// echoed back. inRange does not affect the snapping; it controls the painted warning.
void BlackBodyCurveWidget::setColor(ZQColor color, bool inRange)
{
    m_x = color.getx();
    m_y = color.gety();
    m_inRange = inRange;
    if (m_scaledImage.isNull()) {
        // No picture to map through (zero size): snap in the base image.
        const QPoint base = m_imageCreator.getPointFromxy(m_x, m_y, m_baseImage.get());
        if (!m_imageCreator.pointIsWithinValidxyScreenArea(base))
            m_imageCreator.getxyFromPoint(m_imageCreator.getClosestBasePointInValidxyScreenArea(base), m_x, m_y,
                                          m_baseImage.get());
        update();
        return;
    }
    const QPoint p = getScreenPointFromxy(m_x, m_y);
    if (isPointWithinValidxyBorder(p))
        update();
    else
        updateColorFromInvalidScreenPoint(p);
}

void BlackBodyCurveWidget::setDefaultColor()
{
    double x = 0.0;
    double y = 0.0;
    m_imageCreator.getxyFromCCTAndTint(4000, 0, x, y);
    setColor(colorFromxy(x, y), true);
}

// Caps the tint from above at the largest valid one for this temperature; there is no lower cap
// here. Unlike setColor, the result is stored without snapping, and no signal is sent.
void BlackBodyCurveWidget::setCCTAndTint(int cct, int tint)
{
    m_inRange = true;
    const int bounded = qMin(tint, ColorScreenRepresentation::instance()->getMaxValidTintForCCT(cct));
    // When the conversion reports failure the state becomes (0, 0), whatever the call left in the
    // two members.
    if (!m_imageCreator.getxyFromCCTAndTint(cct, bounded, m_x, m_y)) {
        m_x = 0.0;
        m_y = 0.0;
    }
    update();
}

void BlackBodyCurveWidget::setIntensity(double intensity)
{
    m_intensity = intensity;
    update();
}

void BlackBodyCurveWidget::eventColorChanged()
{
    // A user's move replaces whatever out-of-range colour was set before, so the warning goes away
    // with it.
    m_inRange = true;
    emit colorChanged(colorFromxy(m_x, m_y));
}

// --- moves -------------------------------------------------------------------

bool BlackBodyCurveWidget::moveTowardPoint(QLineF toTarget, QLineF border, double step)
{
    // The crossing supplies the direction alone. Without one nothing changes, nothing is emitted
    // and false is returned, which tintBlue uses to try another border.
    QPointF crossing;
    if (!CCTImageUtils::linesIntersect(toTarget, border, &crossing))
        return false;
    const QPointF p(m_x, m_y);
    const QPointF d = crossing - p;
    const double length = std::hypot(d.x(), d.y());
    // Goes exactly step along the unit vector. From (0.3, 0.3) with the crossing at (0.2, 0.3), d
    // is (-0.1, 0), length is 0.1 and a step of 0.002 gives (0.298, 0.3); a negative step goes the
    // other way, to (0.302, 0.3). The length test avoids dividing by zero when the colour already
    // lies on the crossing.
    const QPointF target = length > 0 ? p + d / length * step : crossing;
    const QPoint scaled = m_imageCreator.getPointFromxy(target.x(), target.y(), &m_scaledImage);
    // The step is not limited by the border: a target beyond the valid area is snapped back here.
    // The offset is added because this call expects widget coordinates. The stored colour ends up
    // on a pixel's chromaticity, so short steps can be lost.
    updateColorFromScreenPoint(scaled + QPoint(getScreenImageXPosition(), getScreenImageYPosition()));
    eventColorChanged();
    // True means that a crossing was found and the signal sent, not that the colour changed.
    return true;
}

void BlackBodyCurveWidget::moveWithRetry(QLineF toTarget, QLineF border, double step, double retryStep)
{
    const double x = m_x;
    const double y = m_y;
    moveTowardPoint(toTarget, border, step);
    // Unchanged coordinates mean either that the step was lost to pixel rounding or that no
    // crossing was found; in the second case the repeat does nothing either.
    if (m_x == x && m_y == y)
        moveTowardPoint(toTarget, border, retryStep);
}

void BlackBodyCurveWidget::moveLeft()
{
    // The line runs level from the current point to x = 0, so the step leaves y alone apart from
    // pixel rounding and snapping. The other three moves work the same way along their own axis.
    moveWithRetry(QLineF(QPointF(m_x, m_y), QPointF(0.0, m_y)), getLeftxyBorder(), kStep, kRetryStep);
}

void BlackBodyCurveWidget::moveRight()
{
    moveWithRetry(QLineF(QPointF(m_x, m_y), QPointF(0.8, m_y)), getRightxyBorder(), kStep, kRetryStep);
}

void BlackBodyCurveWidget::moveUp()
{
    moveWithRetry(QLineF(QPointF(m_x, m_y), QPointF(m_x, 0.9)), getTopxyBorder(), kStep, kRetryStep);
}

void BlackBodyCurveWidget::moveDown()
{
    moveWithRetry(QLineF(QPointF(m_x, m_y), QPointF(m_x, 0.0)), getBottomxyBorder(), kStep, kRetryStep);
}

void BlackBodyCurveWidget::tintRed(double step)
{
    moveTowardPoint(QLineF(QPointF(m_x, m_y), kRedPrimary), getRightxyBorder(), step);
}

void BlackBodyCurveWidget::tintGreen(double step)
{
    moveTowardPoint(QLineF(QPointF(m_x, m_y), kGreenPrimary), getTopxyBorder(), step);
}

void BlackBodyCurveWidget::tintBlue(double step)
{
    // The blue primary lies low and to the left, so the line towards it may leave through the
    // bottom or the left border. The bottom is tried first, and the left only when the bottom has
    // no crossing.
    const QLineF toBlue(QPointF(m_x, m_y), kBluePrimary);
    const double x = m_x;
    const double y = m_y;
    if (moveTowardPoint(toBlue, getBottomxyBorder(), step)) {
        // Doubling keeps the sign, so a retry of -0.002 becomes -0.004 and still leads away from
        // blue.
        if (m_x == x && m_y == y)
            moveTowardPoint(toBlue, getBottomxyBorder(), 2 * step);
        return;
    }
    moveTowardPoint(toBlue, getLeftxyBorder(), step);
    if (m_x == x && m_y == y)
        moveTowardPoint(toBlue, getLeftxyBorder(), 2 * step);
}

void BlackBodyCurveWidget::increaseRed()
{
    tintRed(kStep);
}
void BlackBodyCurveWidget::decreaseRed()
{
    // The line still points at the primary; the negative step walks it backwards.
    tintRed(-kStep);
}
void BlackBodyCurveWidget::increaseGreen()
{
    tintGreen(kStep);
}
void BlackBodyCurveWidget::decreaseGreen()
{
    tintGreen(-kStep);
}
void BlackBodyCurveWidget::increaseBlue()
{
    tintBlue(kStep);
}
void BlackBodyCurveWidget::decreaseBlue()
{
    tintBlue(-kStep);
}

// --- coordinates -------------------------------------------------------------

QPoint BlackBodyCurveWidget::getScreenPointFromxy(double x, double y)
{
    return m_imageCreator.getPointFromxy(x, y, &m_scaledImage)
        + QPoint(getScreenImageXPosition(), getScreenImageYPosition());
}

void BlackBodyCurveWidget::getxyFromScreenPoint(QPoint p, double &x, double &y)
{
    // Inverse of getScreenPointFromxy up to pixel rounding: the centring offset has to come off
    // before the scaled image can map the point.
    m_imageCreator.getxyFromPoint(p - QPoint(getScreenImageXPosition(), getScreenImageYPosition()), x, y,
                                  &m_scaledImage);
}

QPoint BlackBodyCurveWidget::getBasePointFromScreenPoint(QPoint p)
{
    // The scaled and base images differ in size, so the point travels through xy, which both
    // share, instead of being multiplied by a ratio.
    double x = 0.0;
    double y = 0.0;
    getxyFromScreenPoint(p, x, y);
    return m_imageCreator.getPointFromxy(x, y, m_baseImage.get());
}

QPoint BlackBodyCurveWidget::getScreenPointFromBasePoint(QPoint p)
{
    double x = 0.0;
    double y = 0.0;
    m_imageCreator.getxyFromPoint(p, x, y, m_baseImage.get());
    return getScreenPointFromxy(x, y);
}

int BlackBodyCurveWidget::getScreenImageXPosition() const
{
    // Half of the space the picture leaves free: a 400 wide widget with a 200 wide picture gives
    // 100. Integer division drops an odd pixel.
    return (width() - m_scaledImage.width()) / 2;
}

int BlackBodyCurveWidget::getScreenImageYPosition() const
{
    return (height() - m_scaledImage.height()) / 2;
}

bool BlackBodyCurveWidget::isPointWithinImageBorder(QPoint p) const
{
    return m_scaledImage.rect().translated(getScreenImageXPosition(), getScreenImageYPosition()).contains(p);
}

bool BlackBodyCurveWidget::isPointWithinValidxyBorder(QPoint p)
{
    // The cheap rectangle test runs first, so points in the margins beside the picture never reach
    // the mapping. The valid area is tested in base-image pixels, hence the conversion.
    return isPointWithinImageBorder(p) && m_imageCreator.pointIsWithinValidxyScreenArea(getBasePointFromScreenPoint(p));
}

void BlackBodyCurveWidget::updateColorFromScreenPoint(QPoint p)
{
    if (m_scaledImage.isNull())
        return; // a zero-size canvas has no pixels to pick
    // Changes the state without emitting; the callers that act for the user follow it with
    // eventColorChanged.
    if (isPointWithinValidxyBorder(p))
        updateColorFromValidScreenPoint(p);
    else
        updateColorFromInvalidScreenPoint(p);
    update();
}

void BlackBodyCurveWidget::updateColorFromValidScreenPoint(QPoint p)
{
    getxyFromScreenPoint(p, m_x, m_y);
}

void BlackBodyCurveWidget::updateColorFromScreenPointWithNotification(QPoint p)
{
    updateColorFromScreenPoint(p);
    eventColorChanged();
}

void BlackBodyCurveWidget::updateColorFromInvalidScreenPoint(QPoint p)
{
    if (m_scaledImage.isNull())
        return;
    // Path of the point: screen to base pixel, to the nearest valid base pixel, to xy.
    const QPoint base = getBasePointFromScreenPoint(p);
    const QPoint vertex = m_imageCreator.getClosestBasePointInValidxyScreenArea(base);
    double x = 0.0;
    double y = 0.0;
    m_imageCreator.getxyFromPoint(vertex, x, y, m_baseImage.get());
    // The trip through the scaled image puts the result on the same pixel grid as a direct pick,
    // so snapped and picked colours at one pixel agree.
    const QPoint scaled = m_imageCreator.getPointFromxy(x, y, &m_scaledImage);
    m_imageCreator.getxyFromPoint(scaled, m_x, m_y, &m_scaledImage);
    update();
}

QLineF BlackBodyCurveWidget::getLeftxyBorder() const
{
    // The borders are in chromaticity units, like m_x and m_y, and are not pixel positions.
    const QRectF r = ColorScreenRepresentation::instance()->getxyRect();
    return QLineF(r.left(), r.top(), r.left(), r.top() + r.height());
}

QLineF BlackBodyCurveWidget::getRightxyBorder() const
{
    const QRectF r = ColorScreenRepresentation::instance()->getxyRect();
    const double right = r.left() + r.width();
    return QLineF(right, r.top(), right, r.top() + r.height());
}

QLineF BlackBodyCurveWidget::getTopxyBorder() const
{
    const QRectF r = ColorScreenRepresentation::instance()->getxyRect();
    return QLineF(r.left(), r.top(), r.left() + r.width(), r.top());
}

QLineF BlackBodyCurveWidget::getBottomxyBorder() const
{
    const QRectF r = ColorScreenRepresentation::instance()->getxyRect();
    const double bottom = r.top() + r.height();
    return QLineF(r.left(), bottom, r.left() + r.width(), bottom);
}

// --- images ------------------------------------------------------------------

void BlackBodyCurveWidget::createWidgetImages()
{
    // The base image has to come first because the scaled one is made from it. Updates are held
    // off so that no repaint happens between the steps.
    setUpdatesEnabled(false);
    createImage();
    createScaledScreenImage();
    createWarningImage();
    setUpdatesEnabled(true);
}

void BlackBodyCurveWidget::createImage()
{
    if (m_baseImage)
        return;
    // The curve picture is the same for every widget: drawn once, shared.
    static const QImage drawn = [] {
        // Works on a deep copy, so the borders, curve and lines are not drawn into the image that
        // ColorScreenRepresentation hands out.
        QImage image = ColorScreenRepresentation::instance()->getImage()->copy();
        const CCTImageCreator creator;
        creator.drawGamutBorders(&image);
        creator.drawBlackBodyCurve(&image);
        creator.drawIsoLines(&image);
        return image;
    }();
    m_baseImage = std::make_unique<QImage>(drawn);
}

void BlackBodyCurveWidget::createScaledScreenImage()
{
    // Scales from the base each time, so repeated resizing does not add up losses. Keeping the
    // aspect ratio leaves margins: a 300 by 300 base in a 400 by 200 widget becomes 200 by 200. A
    // zero size gives a null image, which setColor and the update methods test for.
    m_scaledImage = m_baseImage->scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void BlackBodyCurveWidget::createWarningImage()
{
    const QImage icon(QString::fromLatin1(WarningIcon));
    // An icon that fails to load is kept as a null image, and the warning is then painted as text
    // alone.
    m_warningIcon = std::make_unique<QImage>(
        icon.isNull() ? QImage() : icon.scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void BlackBodyCurveWidget::resizeEvent(QResizeEvent *event)
{
    ColorSelectorWidget::resizeEvent(event);
    // m_x and m_y stay as they are; the marker is placed from them again at the next paint.
    createScaledScreenImage();
    update();
}

// --- painting ----------------------------------------------------------------

void BlackBodyCurveWidget::paintEvent(QPaintEvent *)
{
    drawScreenImage();
}

void BlackBodyCurveWidget::drawScreenImage()
{
    QPainter painter(this);
    const int ox = getScreenImageXPosition();
    const int oy = getScreenImageYPosition();
    painter.drawImage(QPoint(ox, oy), m_scaledImage);
    if (hasFocus()) {
        // The inset of 3 leaves room for the rings that drawSelectedHighlightBorder adds outwards,
        // so the outermost one runs along the picture's edge.
        drawSelectedHighlightBorder(
            painter, edges(ox + 3, oy + 3, ox + m_scaledImage.width() - 4, oy + m_scaledImage.height() - 4));
    } else {
        drawOutline(painter, &m_scaledImage);
    }
    if (!isEnabled()) {
        // When disabled, the marker is drawn before the veil and is dimmed with the picture. When
        // enabled, it is drawn last and stays bright over the intensity overlay.
        drawPositionIndicator(painter, &m_scaledImage, m_x, m_y);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor veil(Qt::black);
        veil.setAlphaF(kDisabledVeilAlpha);
        painter.fillRect(getOutlineBorder(&m_scaledImage), veil);
        return;
    }
    drawIntensityOverlay(painter, &m_scaledImage, m_intensity);
    drawOutofRangeWarning(painter, &m_scaledImage, m_inRange, m_warningIcon.get());
    drawPositionIndicator(painter, &m_scaledImage, m_x, m_y);
}

QRect BlackBodyCurveWidget::getOutlineBorder(QImage *image) const
{
    const int ox = getScreenImageXPosition();
    const int oy = getScreenImageYPosition();
    // drawRect with a one pixel pen covers one pixel more than the rectangle's width. For a 100
    // wide image at 0 the rectangle spans 0 to 98 and its outline reaches pixel 99, the last
    // column.
    return edges(ox, oy, ox + image->width() - 2, oy + image->height() - 2);
}

void BlackBodyCurveWidget::drawOutline(QPainter &painter, QImage *image)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(getOutlineBorder(image));
    painter.restore();
}

void BlackBodyCurveWidget::drawIntensityOverlay(QPainter &painter, QImage *image, double intensity)
{
    // Equals 0.7 * (1 - intensity): 1 gives no veil, 0.5 gives 0.35 and 0 gives 0.7, so the
    // picture remains visible at zero intensity. Values above 1 leave early, and the qMin covers
    // strongly negative ones.
    const double alpha = 1.0 - (intensity * 0.7 + 0.3);
    if (alpha <= 0.0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QColor veil(Qt::black);
    veil.setAlphaF(qMin(alpha, 1.0));
    painter.fillRect(getOutlineBorder(image), veil);
    painter.restore();
}

void BlackBodyCurveWidget::drawOutofRangeWarning(QPainter &painter, QImage *image, bool inRange, QImage const *icon)
{
    if (inRange)
        return;
    painter.save();
    painter.setPen(Qt::yellow);
    painter.setBrush(Qt::yellow);
    QFont font(FontFamily, 12);
    font.setWeight(QFont::Light);
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(kWarningText);
    const int hf = metrics.height();
    // The factor 1.15 leaves a right margin of 15% of the text width: a 100 wide text in a 400
    // wide image starts at 285 and ends at 385. The y value is a baseline, one font height above
    // the image's bottom.
    const QPoint baseline(getScreenImageXPosition() + image->width() - int(w * 1.15),
                          getScreenImageYPosition() + image->height() - hf);
    painter.drawText(baseline, kWarningText);
    if (icon && !icon->isNull())
        painter.drawImage(baseline + QPoint(-24, -14), *icon);
    painter.restore();
}

int BlackBodyCurveWidget::getPositionIndicatorSize(QImage *image) const
{
    // The marker is as large as the distance between 2700 K and 2800 K on the curve, horizontal
    // plus vertical, so it grows with the picture. Points 6 apart in x and 2 in y give 8.
    const QPoint a = m_imageCreator.getPointFromCCTAndTint(2700, 0, image);
    const QPoint b = m_imageCreator.getPointFromCCTAndTint(2800, 0, image);
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

void BlackBodyCurveWidget::drawPositionIndicator(QPainter &painter, QImage *image, double x, double y)
{
    const int m = getPositionIndicatorSize(image);
    const QPoint p = m_imageCreator.getPointFromxy(x, y, image);
    painter.save();
    painter.setPen(kMarkerPen);
    painter.setBrush(kMarkerFill);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Half the size is taken off so that the ellipse is centred on the colour's pixel.
    painter.drawEllipse(
        QRect(getScreenImageXPosition() + p.x() - m / 2, getScreenImageYPosition() + p.y() - m / 2, m, m));
    painter.restore();
}

void BlackBodyCurveWidget::drawxyValues(QPainter &painter, QImage *image, double x, double y)
{
    painter.save();
    painter.setPen(Qt::black);
    QFont font(FontFamily, 12);
    font.setWeight(QFont::Light);
    painter.setFont(font);
    const QString text = kxyFormat.arg(x).arg(y);
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(getScreenImageXPosition() + image->width() - metrics.horizontalAdvance(text) - 8,
                            getScreenImageYPosition() + image->height() - metrics.descent() - 8),
                     text);
    painter.restore();
}

void BlackBodyCurveWidget::drawSelectedHighlightBorder(QPainter &painter, QRect rect)
{
    if (!getHighlightEnabled())
        return;
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.right();
    const int b = rect.bottom();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    auto ring = [&painter](const QColor &colour, int left, int top, int right, int bottom) {
        painter.setPen(QPen(colour, 1));
        painter.drawRect(edges(left, top, right, bottom));
    };
    // Four one pixel rings, each a pixel further out than the one before; the alternating tones
    // keep the border visible on light and dark parts of the picture.
    ring(QColor(128, 128, 128), l, t, r - 1, b - 1);
    ring(Qt::white, l - 1, t - 1, r, b);
    ring(QColor(128, 128, 128), l - 2, t - 2, r + 1, b + 1);
    ring(Qt::black, l - 3, t - 3, r + 2, b + 2);
    painter.restore();
}

// --- input -------------------------------------------------------------------

void BlackBodyCurveWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Remembered even when editing is off, because the release handler needs it to decide whether
    // to turn editing on.
    m_pressInside = isPointWithinImageBorder(p);
    if (getEditingEnabled() && m_pressInside)
        updateColorFromScreenPointWithNotification(p);
    // Ignoring the event lets it go on to the parent widget, even after the colour was changed
    // here.
    event->ignore();
}

void BlackBodyCurveWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking also delivers moves with no button held. The left button must be the only one
    // down, and the press must have begun on the picture.
    if (!getEditingEnabled() || event->buttons() != Qt::LeftButton || !m_pressInside)
        return;
    // As a press: leaving the picture ends the drag.
    const QPoint p = event->position().toPoint();
    // Once this turns false, coming back with the button still held does not resume the drag; it
    // takes a new press.
    m_pressInside = isPointWithinImageBorder(p);
    if (m_pressInside)
        updateColorFromScreenPointWithNotification(p);
}

void BlackBodyCurveWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // With editing off, the first full click on the picture only switches editing on; colours are
    // picked from the next press.
    if (isPointWithinImageBorder(event->position().toPoint()) && m_pressInside)
        setEditingEnabled(true);
    event->ignore();
}

void BlackBodyCurveWidget::keyPressEvent(QKeyEvent *event)
{
    // The base class handles the key; the move overrides above supply the steps for this canvas.
    moveForArrowKey(event);
}

bool BlackBodyCurveWidget::negativeTintModifierPressed(QKeyEvent *event)
{
    return event->modifiers() & Qt::ShiftModifier;
}

} // namespace ZQColorPickerLib
