/*
 * Holds the two flags that decide whether a canvas may change its value and whether it shows
 * highlight rings, and supplies the shared drawing and arrow key handling. Focus events drive the
 * editing flag; subclasses ask getEditingEnabled before they change anything.
 */
#include "ColorSelectorWidget.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

namespace ZQColorPickerLib {

ColorSelectorWidget::ColorSelectorWidget(QWidget *parent)
    : QWidget(parent)
{
}

void ColorSelectorWidget::setHighlightEnabled(bool enabled)
{
    m_highlightEnabled = enabled;
}

bool ColorSelectorWidget::getHighlightEnabled() const
{
    return m_highlightEnabled;
}

void ColorSelectorWidget::setEditingEnabled(bool enabled)
{
    m_editingEnabled = enabled;
}

bool ColorSelectorWidget::getEditingEnabled() const
{
    return !m_highlightEnabled || m_editingEnabled;
}

bool ColorSelectorWidget::editingShouldBeEnabled(QFocusEvent *event)
{
    // A focus event carries only its reason, so buttons and modifiers come from the application.
    return editingShouldBeEnabled(event->reason(), QGuiApplication::mouseButtons(),
                                  QGuiApplication::keyboardModifiers());
}

bool ColorSelectorWidget::editingShouldBeEnabled(Qt::FocusReason reason, Qt::MouseButtons buttons,
                                                 Qt::KeyboardModifiers modifiers)
{
    if (reason != Qt::MouseFocusReason)
        return true;
    // Both are exact comparisons: Control together with Shift, or right and left buttons together,
    // still give true.
    return buttons != Qt::RightButton && modifiers != Qt::ControlModifier;
}

void ColorSelectorWidget::drawSelectedHighlightBorder(QPainter &painter, QRect rect)
{
    if (!m_highlightEnabled)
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
        painter.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
    };
    // drawRect with a 1 pixel pen reaches one pixel past right and bottom, hence the r - 1. For a
    // rect from 10 to 20 the rings lie at 10 to 20, 9 to 21, 8 to 22 and 7 to 23, so 3 free pixels
    // are needed around it.
    ring(Qt::white, l, t, r - 1, b - 1);
    ring(Qt::white, l - 1, t - 1, r, b);
    ring(QColor(128, 128, 128), l - 2, t - 2, r + 1, b + 1);
    ring(Qt::black, l - 3, t - 3, r + 2, b + 2);
    painter.restore();
}

void ColorSelectorWidget::drawInsetHighlightBorder(QPainter &painter, QRect rect)
{
    if (!m_highlightEnabled)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(rect);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.drawRect(rect.adjusted(2, 2, -2, -2));
    painter.restore();
}

void ColorSelectorWidget::focusInEvent(QFocusEvent *event)
{
    // Qt delivers the focus change before the press that caused it, so the press handler already
    // sees this flag.
    setEditingEnabled(editingShouldBeEnabled(event));
    QWidget::focusInEvent(event);
}

void ColorSelectorWidget::focusOutEvent(QFocusEvent *event)
{
    setEditingEnabled(false);
    QWidget::focusOutEvent(event);
}

void ColorSelectorWidget::moveForArrowKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveLeft();
        break;
    case Qt::Key_Up:
        moveUp();
        break;
    case Qt::Key_Right:
        moveRight();
        break;
    case Qt::Key_Down:
        moveDown();
        break;
    default:
        // An ignored key goes on to the parent widget; an arrow key is accepted even if its move
        // does nothing.
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace ZQColorPickerLib
