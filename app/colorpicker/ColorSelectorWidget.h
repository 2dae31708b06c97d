#pragma once

#include <QRect>
#include <QWidget>

class QFocusEvent;
class QPainter;

namespace ZQColorPickerLib {

// Base of every canvas on which a colour or value is picked with mouse and
// keys. A click that only moves the focus to the canvas (right button, or
// Control held) must not also change the value: subclasses call
// setEditingEnabled(editingShouldBeEnabled(e)) on focus-in, disable editing
// on focus-out, enable it on mouse release, and change the value on press
// or move only while getEditingEnabled() is true.
class ColorSelectorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSelectorWidget(QWidget *parent = nullptr);

    void setHighlightEnabled(bool enabled);
    bool getHighlightEnabled() const;
    void setEditingEnabled(bool enabled);
    // True when highlighting is off or editing is enabled.
    bool getEditingEnabled() const;
    // Reads the buttons and modifiers held from the application.
    static bool editingShouldBeEnabled(QFocusEvent *event);
    static bool editingShouldBeEnabled(Qt::FocusReason reason, Qt::MouseButtons buttons,
                                       Qt::KeyboardModifiers modifiers);

    // Rings on and outside rect (edges included): two white, dark grey, black.
    virtual void drawSelectedHighlightBorder(QPainter &painter, QRect rect);

private:
    bool m_highlightEnabled = true;
    bool m_editingEnabled = false;
};

} // namespace ZQColorPickerLib
