/*
 * Paints one colour swatch and turns mouse, menu and drop input into colour changes, drags and
 * signals. The stored colour and its library uid go together: setColor converts and stores them,
 * displayColor converts the colour again for the screen, and dragReference packs both for a drag.
 * A left press records the position and held buttons that the later move and release handlers
 * depend on. Context menus go through one replaceable runner shared by every instance.
 */
#include "ColorViewWidget.h"

#include "ColorDrag.h"
#include "ColorDropFilter.h"
#include "ColorScreenRepresentation.h"
#include "ColorThumbnail.h"
#include "ZQColorLibrary.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace ZQColorPickerLib {

namespace {

ColorViewWidget::MenuRunner &menuRunner()
{
    // A function-local static is built on first use, so the runner works whatever the order of
    // static initialisation.
    static ColorViewWidget::MenuRunner runner = [](QMenu &menu, const QPoint &pos) { menu.exec(pos); };
    return runner;
}

} // namespace

void ColorViewWidget::setMenuRunner(MenuRunner runner)
{
    // An empty function restores the default runner, so the stored one can always be called.
    menuRunner() = runner ? std::move(runner) : [](QMenu &menu, const QPoint &pos) { menu.exec(pos); };
}

ColorViewWidget::ColorViewWidget(QWidget *parent)
    : QWidget(parent)
    , m_checkerboard(QString::fromLatin1(CheckerboardImage))
{
    setAcceptDrops(true);
    m_color = getResetColor();
}

// The opacity is forced first, then the colour is converted, then stored. A colour of another
// model becomes the closest valid xy colour on a Yxy swatch and 16-bit RGB on the others, an HSV
// swatch included; N-channel colours stay as they are. A uid that the library does not contain is
// stored as empty.
void ColorViewWidget::setColor(ZQColor color, const QString &uid)
{
    if (m_fullOpacity)
        color.setAlpha8(255);
    if (color.spec() != m_displayedColorSpec && color.spec() != ZQColor::NChannel) {
        if (m_displayedColorSpec == ZQColor::Yxy)
            color = ColorScreenRepresentation::instance()->getClosestValidxyColor(color);
        else
            color = color.toRgb16();
    }
    m_color = color;
    m_uid = ZQColorLibrary::Instance()->containsUid(uid) ? uid : QString();
    update();
}

ZQColor ColorViewWidget::getResetColor() const
{
    return m_displayedColorSpec == ZQColor::Yxy ? ColorScreenRepresentation::getDefaultxySwatchColor()
                                                : ColorScreenRepresentation::getDefaultRGBSwatchColor();
}

void ColorViewWidget::setOpacity(int opacity)
{
    m_color.setAlpha8(opacity);
    m_uid = m_color.aName();
    update();
}

// The stored colour is not converted here; displayColor does that at paint time, and the next
// setColor stores in the new model.
void ColorViewWidget::setDisplayedColorSpec(ZQColor::Spec spec)
{
    m_displayedColorSpec = spec;
    update();
}

void ColorViewWidget::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QRect ColorViewWidget::swatchRect() const
{
    // A QRect made from two points includes both corners, hence the extra -1: a width of 20 gives
    // x from 2 to 17, which is 16 pixels.
    return QRect(QPoint(Inset, Inset), QPoint(width() - 1 - Inset, height() - 1 - Inset));
}

QColor ColorViewWidget::displayColor() const
{
    ZQColor shown;
    switch (m_displayedColorSpec) {
    case ZQColor::Hsv:
        shown = m_color.toHsv16();
        break;
    case ZQColor::Yxy:
        shown = m_color.spec() == ZQColor::NChannel ? m_color : m_color.toYxy();
        break;
    default:
        shown = m_color.toRgb16();
        break;
    }
    return ColorScreenRepresentation::instance()->getScreenRepresentationColor(shown);
}

QString ColorViewWidget::dragReference() const
{
    // The library is asked again at drag time, because it may no longer contain the uid that
    // setColor accepted.
    if (!m_uid.isEmpty() && ZQColorLibrary::Instance()->containsUid(m_uid))
        return m_uid + m_color.aName();
    return m_color.aName();
}

void ColorViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle.
    const QRect outline = swatchRect().adjusted(0, 0, -1, -1);
    const QPen pen(Qt::darkGray, 1);

    // The checkerboard goes down first so that it shows through a translucent colour painted over
    // it.
    painter.setPen(pen);
    painter.setBrush(QBrush(m_checkerboard));
    painter.drawRect(outline);

    const QColor shown = displayColor();
    QColor fill = shown;
    if (!isEnabled()) {
        int h = 0, s = 0, v = 0;
        shown.getHsv(&h, &s, &v);
        // A disabled swatch keeps hue and saturation but drops to 40 percent of its value, so 255
        // becomes 102. It is painted opaque, which hides the checkerboard.
        fill = QColor::fromHsv(h, s, int(v * DisabledValueFactor), 255);
    }
    painter.setPen(pen);
    painter.setBrush(QBrush(fill));
    painter.drawRect(outline);

    if (m_displayedColorSpec == ZQColor::Yxy)
        ColorThumbnail::drawColorThumbnailWhiteIndicator(painter, m_isMainColor ? 12 : 8, width(), 2);
    if (m_color.spec() == ZQColor::NChannel)
        ColorThumbnail::drawColorThumbnailNChannelIndicator(painter, size(), 3,
                                                            m_isMainColor ? QSize(2, 8) : QSize(1, 5), ZQColor(shown));
}

void ColorViewWidget::mousePressEvent(QMouseEvent *event)
{
    // Kept for the release handler, since the buttons() of a release event no longer include the
    // button that was let go.
    m_buttons = event->buttons();
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
}

void ColorViewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Movement shorter than the platform's drag distance still counts as part of a click.
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    ColorDrag::startColorDrag(this, dragReference(), m_color.spec());
}

void ColorViewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_buttons & Qt::LeftButton)
        emit selected();
    m_buttons = event->buttons();
}

void ColorViewWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (!rect().contains(event->pos()))
        return;
    QMenu menu(this);
    menu.addAction(tr("Add to Project Swatches"), this, &ColorViewWidget::onAddToFavorites);
    if (!m_isMainColor)
        menu.addAction(tr("Reset"), this, &ColorViewWidget::onReset);
    // The menu lives on the stack, so a runner must be done with it when it returns; exec blocks
    // until the menu closes.
    menuRunner()(menu, event->globalPos());
}

void ColorViewWidget::dragEnterEvent(QDragEnterEvent *event)
{
    ColorDropFilter::acceptEvent(event, this, m_displayedColorSpec);
}

void ColorViewWidget::dropEvent(QDropEvent *event)
{
    if (!ColorDrag::mimeDataHasColor(event->mimeData())) {
        event->ignore();
        return;
    }
    // The action is set by hand and then accepted, because acceptProposedAction would put the
    // proposed action back. A drop of the swatch on itself counts as a move.
    event->setDropAction(event->source() == this ? Qt::MoveAction : event->proposedAction());
    event->accept();
    setColor(ColorDrag::getColorFromMimeData(event->mimeData()), ColorDrag::getColorUidFromMimeData(event->mimeData()));
    // Emitted after setColor, so that a listener reading getColor gets the dropped colour.
    if (m_isMainColor)
        emit selected();
}

void ColorViewWidget::onAddToFavorites()
{
    emit addToFavorites(m_color);
}

void ColorViewWidget::onCopyToMainColor()
{
    emit copyToMainColor(m_color, m_uid);
}

void ColorViewWidget::onReset()
{
    m_color = getResetColor();
    m_uid.clear();
    // Colour and uid are both replaced before the signal, so listeners see a consistent swatch.
    // The uid is empty because the default colour is not taken from the library.
    emit colorChanged(m_color, QString());
    update();
}

} // namespace ZQColorPickerLib
