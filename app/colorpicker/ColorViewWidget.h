#pragma once

#include "ZQColor.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

class QMenu;

namespace ZQColorPickerLib {

// One colour swatch of the composite picker: the colour over a
// checkerboard, with a corner mark for whites and bars for N-channel
// colours. It keeps the library uid of a library colour, takes dropped
// colours of its displayed model, starts a colour drag when pulled and
// reports left clicks. Setters never emit.
class ColorViewWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char *CheckerboardImage = ":/images/TransparentBackground.png";
    static constexpr int Inset = 2;
    static constexpr double DisabledValueFactor = 0.4;

    // Runs the context menu at a global position; tests replace it.
    using MenuRunner = std::function<void(QMenu &menu, const QPoint &globalPos)>;
    static void setMenuRunner(MenuRunner runner);

    explicit ColorViewWidget(QWidget *parent = nullptr);

    void setColor(ZQColor color, const QString &uid);
    ZQColor getColor() const { return m_color; }
    QString uid() const { return m_uid; }
    ZQColor getResetColor() const;
    void setOpacity(int opacity);
    void setDisplayedColorSpec(ZQColor::Spec spec);
    ZQColor::Spec displayedColorSpec() const { return m_displayedColorSpec; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setSelectionIndicationDisplayed(bool displayed) { m_selectionIndicationDisplayed = displayed; }
    bool selectionIndicationDisplayed() const { return m_selectionIndicationDisplayed; }
    void setIsMainColor(bool isMain) { m_isMainColor = isMain; }
    bool isMainColor() const { return m_isMainColor; }
    void setFullOpacity(bool fullOpacity) { m_fullOpacity = fullOpacity; }
    bool fullOpacity() const { return m_fullOpacity; }

    // The swatch's pixel rectangle: the widget inset by 2 on every side.
    QRect swatchRect() const;
    // The colour painted for the stored colour in the displayed model.
    QColor displayColor() const;
    // What a drag from this swatch carries.
    QString dragReference() const;

signals:
    void colorChanged(ZQColor color, const QString &uid);
    void selected();
    void addToFavorites(ZQColor color);
    void copyToMainColor(ZQColor color, const QString &uid);
    void openInRGBPicker(ZQColor color, const QString &uid);
    void openInWhitePicker(ZQColor color, const QString &uid);

public slots:
    void onAddToFavorites();
    void onCopyToMainColor();
    void onReset();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ZQColor m_color;
    QString m_uid;
    QImage m_checkerboard;
    bool m_selected = false;
    bool m_selectionIndicationDisplayed = false;
    bool m_isMainColor = false;
    bool m_fullOpacity = false;
    ZQColor::Spec m_displayedColorSpec = ZQColor::Rgb;
    QPoint m_pressPosition;
    Qt::MouseButtons m_buttons;
};

} // namespace ZQColorPickerLib
