#pragma once

#include <QRect>
#include <QWidget>

class QFocusEvent;
class QKeyEvent;
class QPainter;

namespace ZQColorPickerLib {

// Base of every canvas on which a colour or value is picked with mouse and
// keys. A click that only moves the focus to the canvas (right button, or
// Control held) must not also change the value: the canvas sets editing by
// editingShouldBeEnabled(e) on focus-in and disables it on focus-out;
// subclasses enable it on mouse release and change the value on press or
// move only while getEditingEnabled() is true.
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

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // Rings on and inside rect: black, white, dark grey; nothing when
    // highlighting is off.
    void drawInsetHighlightBorder(QPainter &painter, QRect rect);

    // What the arrow keys do; nothing unless a subclass says.
    virtual void moveUp() {}
    virtual void moveDown() {}
    virtual void moveLeft() {}
    virtual void moveRight() {}
    // Calls the move of an arrow key and accepts the event; ignores other keys.
    void moveForArrowKey(QKeyEvent *event);

private:
    bool m_highlightEnabled = true;
    bool m_editingEnabled = false;
};

} // namespace ZQColorPickerLib
